// One call of a page function by the native side, in the application world:
// the name's parts are looked up from the global object, the arguments are
// JSON values, and the answer goes back as a plain value: plain arrays and
// objects of strings, numbers, booleans and null; functions, nodes and
// objects of other kinds are left out.
(function (path, args) {
    'use strict';
    function plain(value, depth) {
        if (value === null) return null;
        var type = typeof value;
        if (type === 'string' || type === 'boolean') return value;
        if (type === 'number') return isFinite(value) ? value : undefined;
        if (type !== 'object' || depth > 32) return undefined;
        if (Array.isArray(value)) {
            if (value.constructor !== Array) return undefined;
            return value.map(function (item) {
                var out = plain(item, depth + 1);
                return out === undefined ? null : out;
            });
        }
        var proto = Object.getPrototypeOf(value);
        if (proto !== Object.prototype && proto !== null) return undefined;
        var out = {};
        Object.keys(value).forEach(function (key) {
            var member = plain(value[key], depth + 1);
            if (member !== undefined) out[key] = member;
        });
        return out;
    }
    var owner = window;
    var func = window;
    for (var i = 0; i < path.length; ++i) {
        if (func === null || func === undefined) return undefined;
        owner = func;
        func = func[path[i]];
    }
    if (typeof func !== 'function') return undefined;
    return plain(func.apply(owner, args), 0);
})
