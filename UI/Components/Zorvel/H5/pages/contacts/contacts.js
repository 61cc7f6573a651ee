// The contacts page: the user's name from the profile and the contacts of
// the account, read through "AppInterceptor"; a contact's row offers to
// write to it and to edit it, and shows the mails exchanged with it, each
// of which can be read, answered or forwarded. What only the native side
// can do (the windows) goes to the web container's local operations.
// Runs in the application world.
QSHBridgeUtil.onReady(function () {
    'use strict';
    if (typeof AppInterceptor === 'undefined') return;

    function request(module, method, data, answer) {
        AppInterceptor.ajaxRequestWithModuleMethodDataCallback(module, method, data, answer || function () {});
    }

    // A value whose own text the native side decodes once more (a JSON
    // text): encoded twice, so that the first decoding of the whole data
    // leaves no "&" or "=" of it to cut at.
    function twice(text) { return encodeURIComponent(encodeURIComponent(text)); }

    function action(label, run) {
        var button = document.createElement('span');
        button.className = 'action';
        button.setAttribute('role', 'button');
        button.tabIndex = 0;
        button.textContent = label;
        button.title = label;
        button.addEventListener('click', function (event) {
            event.stopPropagation();
            run();
        });
        button.addEventListener('keydown', function (event) {
            if (event.key === 'Enter' || event.key === ' ') {
                event.preventDefault();
                run();
            }
        });
        return button;
    }

    function parsed(answer) {
        try {
            return JSON.parse(answer);
        } catch (e) {
            return null;
        }
    }

    AppInterceptor.getUserProfile(function (profile) {
        var name = profile && (profile.displayName || profile.email);
        document.getElementById('profile').textContent = name || '';
    });

    document.getElementById('new-contact').addEventListener('click', function () {
        request('Contact', 'AddContact', '');
    });

    var shownAddress = '';

    function showMails(address, answer) {
        if (address !== shownAddress) return;
        var result = parsed(answer);
        var mails = result && Array.isArray(result.dataList) ? result.dataList : [];
        var list = document.getElementById('mail-list');
        list.textContent = '';
        mails.forEach(function (mail) {
            var id = mail && mail.mailId ? String(mail.mailId) : '';
            if (!id) return;
            var item = document.createElement('li');
            var subject = document.createElement('span');
            subject.className = 'subject';
            subject.textContent = mail.subject || '(no subject)';
            subject.addEventListener('dblclick', function () {
                request('Mail', 'ViewMail', 'mailId=' + encodeURIComponent(id));
            });
            var actions = document.createElement('span');
            actions.className = 'actions';
            actions.appendChild(action('Read', function () {
                request('Mail', 'ViewMail', 'mailId=' + encodeURIComponent(id));
            }));
            // No reply to all: the page's data reaches the module as texts,
            // and it takes only a boolean "replyAll".
            actions.appendChild(action('Reply', function () {
                request('Mail', 'ReplyMail', 'mailId=' + encodeURIComponent(id));
            }));
            actions.appendChild(action('Forward', function () {
                request('Mail', 'ForwardMail', 'mailId=' + encodeURIComponent(id));
            }));
            item.appendChild(subject);
            item.appendChild(actions);
            list.appendChild(item);
        });
        document.getElementById('mails-empty').hidden = list.children.length > 0;
    }

    // The mails of the chosen contact, right under its row.
    function mailsBlock() {
        var block = document.getElementById('mails');
        if (block) return block;
        block = document.createElement('li');
        block.id = 'mails';
        block.className = 'contact-mails';
        var title = document.createElement('div');
        title.id = 'mails-title';
        title.className = 'contact-mails-title';
        var list = document.createElement('ul');
        list.id = 'mail-list';
        list.className = 'mail-list';
        var empty = document.createElement('p');
        empty.id = 'mails-empty';
        empty.className = 'contact-empty';
        empty.textContent = 'No mails';
        empty.hidden = true;
        block.appendChild(title);
        block.appendChild(list);
        block.appendChild(empty);
        return block;
    }

    function choose(item, row) {
        Array.prototype.forEach.call(document.querySelectorAll('#contacts li.chosen'), function (other) {
            other.classList.remove('chosen');
        });
        item.classList.add('chosen');
        shownAddress = row.email || '';
        var block = mailsBlock();
        if (!shownAddress) {
            block.remove();
            return;
        }
        item.after(block);
        document.getElementById('mail-list').textContent = '';
        document.getElementById('mails-empty').hidden = true;
        document.getElementById('mails-title').textContent = 'Mails with ' + (row.name || row.email);
        var address = shownAddress;
        request('Contact', '/quenrak/ajax/mail/queryMailList.txt',
                'query=' + twice(JSON.stringify({chatStrings: [address]})) + '&offset=0&length=10',
                function (answer) { showMails(address, answer); });
    }

    function show(answer) {
        var result = parsed(answer);
        var rows = result && result.data && Array.isArray(result.data.list) ? result.data.list : [];
        var list = document.getElementById('contacts');
        list.textContent = '';
        shownAddress = '';
        rows.forEach(function (row) {
            var item = document.createElement('li');
            var name = document.createElement('span');
            name.className = 'name';
            name.textContent = row.name || '';
            var email = document.createElement('span');
            email.className = 'email';
            email.textContent = row.email || '';
            var actions = document.createElement('span');
            actions.className = 'actions';
            if (row.email) {
                actions.appendChild(action('Write', function () {
                    request('Mail', 'WriteMail',
                            'toRecipient=' + twice(JSON.stringify({name: row.name || '', email: row.email})));
                }));
            }
            if (row.itemId) {
                actions.appendChild(action('Edit', function () {
                    request('Contact', 'EditContact', 'itemID=' + encodeURIComponent(String(row.itemId)));
                }));
            }
            item.appendChild(name);
            item.appendChild(email);
            item.appendChild(actions);
            item.addEventListener('click', function () { choose(item, row); });
            list.appendChild(item);
        });
        document.getElementById('empty').hidden = rows.length > 0;
    }

    // The full open-API route: only such a route may leave in the user's
    // name ("ajax" becomes "openapi" on the way).
    request('contact', 'quenrak/ajax/contact/getList.txt', 'folderId=all', show);
});
