// Runs in the application world of a page of ours each time the native side
// sets its channel. Defines "QSHBridgeUtil" once per document; `start`
// makes the channel's objects globals under their names.
(function () {
    'use strict';
    if (window.QSHBridgeUtil) return;

    var util = {};
    util.isArray = function (obj) { return obj.constructor == Array; };
    util.isObject = function (obj) { return obj.constructor == Object; };
    util.dictionaryKeys = function (obj) {
        var keys = [];
        for (var key in obj) {
            if (!obj.hasOwnProperty(key)) continue;
            keys.push(key);
        }
        return keys;
    };
    util.callFunction = function (func) { func(); };
    util.callFunctionWithArgs = function (func, args) { func.apply(null, args); };

    // Page functions handed to native calls, by number, until the native
    // side says it will not answer again.
    var callbacks = {};
    var nextId = 1;
    util.keep = function (func) {
        var id = nextId++;
        callbacks[id] = func;
        return id;
    };
    util.answer = function (id, value) {
        var func = callbacks[id];
        if (typeof func === 'function') func(value);
    };
    util.drop = function (id) { delete callbacks[id]; };

    var ready = false;
    var waiting = [];
    util.onReady = function (func) {
        if (ready) func();
        else waiting.push(func);
    };

    function wrap(object) {
        var params = object.callbackParameters || {};
        Object.keys(params).forEach(function (name) {
            var index = params[name];
            var native = object[name];
            if (typeof native !== 'function') return;
            object[name] = function () {
                var args = Array.prototype.slice.call(arguments, 0, index + 1);
                while (args.length <= index) args.push(undefined);
                args[index] = typeof args[index] === 'function' ? util.keep(args[index]) : 0;
                return native.apply(object, args);
            };
        });
        if (typeof object.printElement === 'function' && typeof object.print === 'function') {
            var print = object.print;
            object.print = function (value) {
                if (typeof Element !== 'undefined' && value instanceof Element) {
                    object.printElement(value.id, value.innerHTML);
                } else {
                    print.call(object, value);
                }
            };
        }
        if (object.callbackAnswered) object.callbackAnswered.connect(util.answer);
        if (object.callbackDropped) object.callbackDropped.connect(util.drop);
    }

    var bound = [];
    util.start = function () {
        if (typeof qt === 'undefined' || !qt.webChannelTransport) return;
        new QWebChannel(qt.webChannelTransport, function (channel) {
            bound.forEach(function (name) {
                if (!(name in channel.objects)) delete window[name];
            });
            bound = Object.keys(channel.objects);
            bound.forEach(function (name) {
                wrap(channel.objects[name]);
                window[name] = channel.objects[name];
            });
            ready = true;
            waiting.splice(0).forEach(function (func) { func(); });
        });
    };

    window.QSHBridgeUtil = util;
})();
