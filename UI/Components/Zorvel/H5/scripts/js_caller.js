// One call of a page function by the native side, in the application world:
// the name's parts are looked up from the global object, the arguments are
// JSON values, and the answer goes back as a plain value (functions, nodes
// and objects of other kinds do not cross).
(function (path, args) {
    'use strict';
    var owner = window;
    var func = window;
    for (var i = 0; i < path.length; ++i) {
        if (func === null || func === undefined) return undefined;
        owner = func;
        func = func[path[i]];
    }
    if (typeof func !== 'function') return undefined;
    var result = func.apply(owner, args);
    if (window.QSHBridgeUtil && typeof window.QSHBridgeUtil.plain === 'function') {
        return window.QSHBridgeUtil.plain(result);
    }
    var type = typeof result;
    return type === 'string' || type === 'number' || type === 'boolean' ? result : undefined;
})
