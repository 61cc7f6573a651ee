// The contacts page: the user's name from the profile and the contacts of
// the account, read through "AppInterceptor". Runs in the application world.
QSHBridgeUtil.onReady(function () {
    'use strict';
    if (typeof AppInterceptor === 'undefined') return;

    AppInterceptor.getUserProfile(function (profile) {
        var name = profile && (profile.displayName || profile.email);
        document.getElementById('profile').textContent = name || '';
    });

    function show(answer) {
        var rows = [];
        try {
            var parsed = JSON.parse(answer);
            rows = (parsed && parsed.data && Array.isArray(parsed.data.list)) ? parsed.data.list : [];
        } catch (e) {
            rows = [];
        }
        var list = document.getElementById('contacts');
        list.textContent = '';
        rows.forEach(function (row) {
            var item = document.createElement('li');
            var name = document.createElement('span');
            name.className = 'name';
            name.textContent = row.name || '';
            var email = document.createElement('span');
            email.className = 'email';
            email.textContent = row.email || '';
            item.appendChild(name);
            item.appendChild(email);
            list.appendChild(item);
        });
        document.getElementById('empty').hidden = rows.length > 0;
    }

    // The full open-API route: only such a route may leave in the user's
    // name ("ajax" becomes "openapi" on the way).
    AppInterceptor.ajaxRequestWithModuleMethodDataCallback('contact', 'quenrak/ajax/contact/getList.txt', 'folderId=all',
                                                           show);
});
