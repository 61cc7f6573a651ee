// The calendar compose page's own script, in the application world, beside
// the editor script of its description: the organiser from
// "AppInterceptor", the attachment list the native side refreshes, the pick
// buttons on "client" and the save request.
(function () {
    'use strict';

    function byId(id) { return document.getElementById(id); }

    window.refreshAttachments = function (text) {
        var rows = typeof text === 'string' ? JSON.parse(text) : (text || []);
        var list = byId('attachments');
        list.innerHTML = '';
        rows.forEach(function (row) {
            var item = document.createElement('li');
            item.textContent = String(row.name) + ' (' + String(row.size) + ')';
            var remove = document.createElement('button');
            remove.type = 'button';
            remove.textContent = '×';
            remove.addEventListener('click', function () {
                if (window.client) client.removeAttachment('att_' + String(row.name));
            });
            item.appendChild(remove);
            list.appendChild(item);
        });
    };

    function eventData() {
        var holder = document.createElement('div');
        holder.innerHTML = byId('editor').innerHTML;
        return JSON.stringify({
            subject: byId('eventTitle').value,
            time: byId('eventTime').value,
            content: holder.innerHTML
        });
    }

    QSHBridgeUtil.onReady(function () {
        if (window.AppInterceptor) {
            AppInterceptor.getUserProfile(function (profile) {
                window.userProfile = profile || {};
                var aliases = Array.isArray(profile.aliases) ? ' · ' + profile.aliases.join(', ') : '';
                byId('organizer').textContent = String(profile.displayName || '') + ' <' +
                    String(profile.email || '') + '>' + aliases;
            });
        }
        byId('pickFiles').addEventListener('click', function () {
            if (window.client) client.pickFilesForAttachments();
        });
        byId('pickImage').addEventListener('click', function () {
            if (window.client) client.pickImagesForInlineAttachments();
        });
        byId('saveEvent').addEventListener('click', function () {
            byId('saveStatus').textContent = '';
            AppInterceptor.ajaxRequestWithModuleMethodDataCallback('mms', 'saveMimeItem', eventData(), function (text) {
                var answer = {};
                try { answer = JSON.parse(text); } catch (e) { answer = {}; }
                window.lastSaveAnswer = answer;
                if (answer.code !== undefined && answer.code !== 0 && answer.code !== 200) {
                    byId('saveStatus').textContent = String(answer.msg || answer.code);
                }
            });
        });
    });
})();
