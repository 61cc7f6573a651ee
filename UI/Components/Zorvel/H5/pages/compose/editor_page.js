// The editor pages' script, in the application world (the main world runs
// no script). The editing area is a contenteditable element formatted with
// document.execCommand; the native side calls the functions below and hears
// the page through "App" (and, in the compose window, "client").
//
// Structure of the editing area:
//   #defaultArea  what the user writes (the default area)
//   .signature    the mail signature (#mailSignature) when one is added
//   #quoted       the quoted mail: .quoted-header and .quoted-body
// A body read for sending is the area's content wrapped in the element
// "mailbox-conversation", styled with the default compose font.
(function () {
    'use strict';

    var editor = document.getElementById('editor');
    if (!editor) return;
    var inlineSources = [];
    var lastHeight = -1;
    var lastMentions = '';
    var bodyCss = '';
    // Whether the user has edited the mail since the page loaded: the
    // page's own loading (draft, quote, signature) edits nothing.
    var edited = false;

    function app() { return window.App; }
    function client() { return window.client; }
    function parse(text) {
        if (typeof text !== 'string') return text || {};
        try { return JSON.parse(text); } catch (e) { return {}; }
    }
    function escapeText(text) {
        return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
    }
    function isSignaturePage() { return document.body.classList.contains('signature-page'); }

    // Height and change reports ------------------------------------------------

    function reportHeight(force) {
        var height = Math.ceil(document.documentElement.scrollHeight);
        if (!force && height === lastHeight) return;
        lastHeight = height;
        if (app()) app().contentHeightDidChange(height);
    }

    function mentions() {
        var out = [];
        var nodes = editor.querySelectorAll('.at-mention[data-email]');
        for (var i = 0; i < nodes.length; ++i) {
            out.push({email: nodes[i].getAttribute('data-email') || '',
                      displayName: nodes[i].getAttribute('data-name') || nodes[i].textContent.replace(/^@/, '')});
        }
        return out;
    }

    function contentChanged() {
        edited = true;
        if (app()) app().onDirtyChanged();
        var now = JSON.stringify(mentions());
        if (now !== lastMentions) {
            lastMentions = now;
            if (client() && client().atRecipientsChanged) client().atRecipientsChanged();
        }
        reportHeight(false);
    }

    // Style state under the caret ----------------------------------------------

    function rgbToHex(value) {
        var m = /rgba?\((\d+),\s*(\d+),\s*(\d+)/.exec(value || '');
        if (!m) return value || '';
        return '#' + [m[1], m[2], m[3]].map(function (n) {
            var h = Number(n).toString(16).toUpperCase();
            return h.length < 2 ? '0' + h : h;
        }).join('');
    }

    function caretElement() {
        var selection = window.getSelection();
        if (!selection || selection.rangeCount === 0) return null;
        var node = selection.getRangeAt(0).startContainer;
        if (node && node.nodeType !== 1) node = node.parentNode;
        return node && editor.contains(node) ? node : null;
    }

    function reportStyles() {
        var at = caretElement();
        if (!at || !app()) return;
        ['bold', 'italic', 'underline'].forEach(function (name) {
            app().onStylePropertyStateUpdate(name, document.queryCommandState(name));
        });
        var style = window.getComputedStyle(at);
        // The whole list: the native side knows which of them is drawn.
        app().onStylePropertyValueUpdate('fontfamily', style.fontFamily);
        app().onStylePropertyValueUpdate('fontsize', style.fontSize);
        app().onStylePropertyValueUpdate('forecolor', rgbToHex(style.color));
        app().onStylePropertyEnableUpdate('link', window.getSelection().isCollapsed);
    }

    // Commands -----------------------------------------------------------------

    function selectionInEditor() {
        var selection = window.getSelection();
        if (selection.rangeCount > 0 && editor.contains(selection.getRangeAt(0).commonAncestorContainer)) return;
        // Commands from the toolbar act at the end of the user's area.
        var area = document.getElementById('defaultArea') || editor;
        var range = document.createRange();
        range.selectNodeContents(area);
        range.collapse(false);
        selection.removeAllRanges();
        selection.addRange(range);
    }

    function blockAt(node) {
        while (node && node !== editor) {
            if (node.nodeType === 1 && /^(DIV|P|LI|H[1-6]|BLOCKQUOTE|TD)$/.test(node.nodeName)) return node;
            node = node.parentNode;
        }
        return null;
    }

    function replaceFontSizes(size) {
        var fonts = editor.querySelectorAll('font[size="7"]');
        for (var i = 0; i < fonts.length; ++i) {
            var span = document.createElement('span');
            span.style.fontSize = size;
            while (fonts[i].firstChild) span.appendChild(fonts[i].firstChild);
            fonts[i].parentNode.replaceChild(span, fonts[i]);
        }
    }

    function insertTable(options) {
        var rows = Math.max(1, Math.min(50, parseInt(options.row, 10) || 1));
        var cols = Math.max(1, Math.min(50, parseInt(options.col, 10) || 1));
        var html = '<table><tbody>';
        for (var r = 0; r < rows; ++r) {
            html += '<tr>';
            for (var c = 0; c < cols; ++c) html += '<td><br></td>';
            html += '</tr>';
        }
        document.execCommand('insertHTML', false, html + '</tbody></table><div><br></div>');
    }

    function markLink(options) {
        var href = String(options.href || '');
        if (!href) return;
        if (window.getSelection().isCollapsed) {
            document.execCommand('insertHTML', false, '<a href="' + escapeText(href) + '">' + escapeText(href) + '</a>');
        } else {
            document.execCommand('createLink', false, href);
        }
    }

    function setList(command, style) {
        document.execCommand(command, false, null);
        var at = caretElement();
        while (at && at !== editor && at.nodeName !== 'UL' && at.nodeName !== 'OL') at = at.parentNode;
        if (at && at !== editor && style) at.style.listStyleType = style;
    }

    window.execCommand = function (name, value) {
        if (name === 'spellcheck') {
            editor.spellcheck = !editor.spellcheck;
            return;
        }
        wholeEditor();
        editor.focus();
        selectionInEditor();
        document.execCommand('styleWithCSS', false, name === 'forecolor' || name === 'backcolor');
        switch (name) {
            case 'bold': case 'italic': case 'underline':
                document.execCommand(name, false, null);
                break;
            case 'fontfamily':
                document.execCommand('fontName', false, value);
                break;
            case 'fontsize':
                document.execCommand('fontSize', false, '7');
                replaceFontSizes(String(value));
                break;
            case 'forecolor':
                document.execCommand('foreColor', false, value);
                break;
            case 'backcolor':
                document.execCommand('hiliteColor', false, value);
                break;
            case 'justify':
                document.execCommand({center: 'justifyCenter', right: 'justifyRight'}[value] || 'justifyLeft', false, null);
                break;
            case 'lineheight': {
                var block = blockAt(caretElement()) || document.getElementById('defaultArea');
                if (block) block.style.lineHeight = String(value);
                break;
            }
            case 'inserttable':
                insertTable(parse(value));
                break;
            case 'link':
                markLink(parse(value));
                break;
            case 'insertunorderedlist': case 'insertorderedlist':
                setList(name === 'insertunorderedlist' ? 'insertUnorderedList' : 'insertOrderedList', value);
                break;
            case 'inserthtml':
                markOwnLinks();
                document.execCommand('insertHTML', false, String(value));
                takePastedImages();
                takePastedLinks();
                break;
            default:
                return;
        }
        contentChanged();
        reportStyles();
    };

    // Content ------------------------------------------------------------------

    function defaultArea() { return document.getElementById('defaultArea'); }

    // The typing host. After every key the engine reads the whole text of
    // the element being edited (for the input method), so typing into a
    // reply to a long mail would cost a read of the whole quote per key.
    // While the user types plain characters in their own part, that part
    // alone is edited; any other key, a press, a command or a read of the
    // body first makes the whole editing area editable again, so that
    // everything that crosses the part's edges behaves as it always has.
    var typingHost = null;

    function wholeEditor() {
        if (!typingHost) return;
        var area = typingHost;
        typingHost = null;
        editor.setAttribute('contenteditable', 'true');
        area.removeAttribute('contenteditable');
        var selection = window.getSelection();
        var range = selection.rangeCount > 0 ? selection.getRangeAt(0) : null;
        editor.focus();
        if (range) {
            selection.removeAllRanges();
            selection.addRange(range);
        }
    }

    function caretInside(area) {
        var selection = window.getSelection();
        if (!selection || selection.rangeCount !== 1 || !selection.isCollapsed) return false;
        return area.contains(selection.getRangeAt(0).startContainer);
    }

    // Whether the caret is past the first character of the area: a
    // Backspace there stays inside it.
    function caretPastStart(area) {
        var range = document.createRange();
        range.selectNodeContents(area);
        var caret = window.getSelection().getRangeAt(0);
        range.setEnd(caret.startContainer, caret.startOffset);
        return range.toString().length > 0;
    }

    function typedKey(event) {
        if (event.ctrlKey || event.metaKey || event.altKey || event.isComposing) return false;
        return event.key.length === 1 || event.key === 'Backspace';
    }

    function typingOnly(area) {
        var selection = window.getSelection();
        var range = selection.rangeCount > 0 ? selection.getRangeAt(0) : null;
        editor.setAttribute('contenteditable', 'false');
        area.setAttribute('contenteditable', 'true');
        typingHost = area;
        area.focus();
        if (range) {
            selection.removeAllRanges();
            selection.addRange(range);
        }
    }

    editor.addEventListener('keydown', function (event) {
        var area = defaultArea();
        var typing = area && document.getElementById('quoted') && typedKey(event) && caretInside(area) &&
            (event.key !== 'Backspace' || caretPastStart(area));
        if (!typing) {
            wholeEditor();
        } else if (!typingHost) {
            typingOnly(area);
        }
    }, true);
    document.addEventListener('mousedown', wholeEditor, true);
    editor.addEventListener('compositionstart', wholeEditor, true);

    // The area's markup as it is kept and sent: without the mark of the
    // typing host.
    function withoutTypingHost(holder) {
        var area = holder.querySelector('#defaultArea[contenteditable]');
        if (area) area.removeAttribute('contenteditable');
        return holder;
    }

    // A family the machine lacks falls back to the sans-serif one (as the
    // toolbar shows it), not to the engine's serif default.
    var genericFamily = /(^|,)\s*(sans-serif|serif|monospace|cursive|fantasy|system-ui)\s*$/;
    function withFallback(family) {
        return genericFamily.test(family) ? family : family + ', sans-serif';
    }

    // The area's content without the wrapper a body read back carries.
    function unwrapped(html) {
        var holder = document.createElement('div');
        holder.innerHTML = html;
        var first = holder.firstElementChild;
        if (first && first.id === 'mailbox-conversation' && holder.children.length === 1) return first.innerHTML;
        return holder.innerHTML;
    }

    window.unfreezeDraft = function (text) {
        wholeEditor();
        var draft = parse(text);
        editor.innerHTML = unwrapped(String(draft.html || ''));
        editor.setAttribute('data-full-body', draft.isFullBody ? 'true' : 'false');
        // A draft kept before its family had a fallback gets one.
        var area = defaultArea();
        if (area && area.style.fontFamily) area.style.fontFamily = withFallback(area.style.fontFamily);
        reportHeight(true);
    };

    window.freezeDraft = function () {
        var html = typingHost ? withoutTypingHost(editor.cloneNode(true)).innerHTML : editor.innerHTML;
        return JSON.stringify({html: html, isFullBody: !!document.getElementById('quoted')});
    };

    window.appendDefaultEditorArea = function (text) {
        wholeEditor();
        if (defaultArea() || isSignaturePage()) return;
        var font = parse(text);
        var area = document.createElement('div');
        area.id = 'defaultArea';
        if (font.fontColor) area.style.color = String(font.fontColor);
        if (font.fontSize) area.style.fontSize = String(font.fontSize) + 'px';
        if (font.fontFamily) {
            area.style.fontFamily = withFallback("'" + String(font.fontFamily).replace(/'/g, '') + "'");
        }
        // What was in the editor before (a plain body) moves into the area;
        // a quoted part or signature already there (the quote's loading
        // text) stays outside it, below the user's text.
        var kept = Array.prototype.filter.call(editor.childNodes, function (node) {
            return !(node.nodeType === 1 && (node.id === 'quoted' || node.id === 'mailSignature'));
        });
        kept.forEach(function (node) { area.appendChild(node); });
        if (!area.firstChild) area.appendChild(document.createElement('br'));
        editor.insertBefore(area, editor.firstChild);
    };

    function setSignature(html) {
        var old = document.getElementById('mailSignature');
        if (old) old.parentNode.removeChild(old);
        if (!html) return;
        var signature = document.createElement('div');
        signature.id = 'mailSignature';
        signature.className = 'signature';
        signature.innerHTML = html;
        var area = defaultArea();
        if (area && area.nextSibling) editor.insertBefore(signature, area.nextSibling);
        else if (area) editor.appendChild(signature);
        else editor.insertBefore(signature, document.getElementById('quoted'));
    }

    window.appendSignature = function (text) {
        wholeEditor();
        setSignature(String(parse(text).signatureText || ''));
        reportHeight(true);
    };

    function quotedPart() {
        var quoted = document.getElementById('quoted');
        if (!quoted) {
            quoted = document.createElement('div');
            quoted.id = 'quoted';
            editor.appendChild(quoted);
        }
        return quoted;
    }

    window.populateForwardTextPlaceHolder = function (text) {
        wholeEditor();
        quotedPart().innerHTML = '<div class="quoted-loading">' + escapeText(text || '') + '</div>';
        reportHeight(true);
    };

    window.populateForwarded = function (text) {
        wholeEditor();
        var options = parse(text);
        setSignature(String(options.signatureText || ''));
        var quoted = quotedPart();
        quoted.innerHTML = '';
        var header = document.createElement('div');
        header.className = 'quoted-header';
        header.innerHTML = String(options.forwardHeaderText || '');
        var body = document.createElement('div');
        body.className = 'quoted-body';
        body.innerHTML = String(options.forwardedBody || '');
        quoted.appendChild(header);
        quoted.appendChild(body);
        reportHeight(true);
    };

    window.updateContentHeight = function () { reportHeight(true); };

    window.makeFocusOnEditor = function () {
        wholeEditor();
        editor.focus();
        var area = defaultArea() || editor;
        var range = document.createRange();
        range.selectNodeContents(area);
        range.collapse(true);
        var selection = window.getSelection();
        selection.removeAllRanges();
        selection.addRange(range);
    };

    window.getEmailBody = function (includeInlineAttachments, forSend, unused, fontCss) {
        var holder = document.createElement('div');
        holder.innerHTML = editor.innerHTML;
        withoutTypingHost(holder);
        var loading = holder.querySelector('.quoted-loading');
        if (loading) loading.parentNode.removeChild(loading);
        if (!includeInlineAttachments) {
            var images = holder.querySelectorAll('img[src^="cid:"]');
            for (var i = 0; i < images.length; ++i) images[i].parentNode.removeChild(images[i]);
        }
        var style = forSend && bodyCss ? '<style>' + bodyCss + '</style>' : '';
        var message = '<div id="mailbox-conversation" style="' + escapeText(fontCss || '') + '">' + style +
            holder.innerHTML + '</div>';
        return {message: message, isFullBody: !!holder.querySelector('#quoted .quoted-body'), edited: edited};
    };

    // Inline images ------------------------------------------------------------

    function cidsIn(root) {
        var out = [];
        if (!root) return out;
        var images = root.querySelectorAll('img[src^="cid:"]');
        for (var i = 0; i < images.length; ++i) {
            var id = images[i].getAttribute('src').substring(4);
            if (id && out.indexOf(id) < 0) out.push(id);
        }
        return out;
    }

    window.ensureInlineImages = function () {
        var holder = withoutTypingHost(editor.cloneNode(true));
        var signature = holder.querySelector('#mailSignature');
        if (signature) signature.parentNode.removeChild(signature);
        return cidsIn(holder);
    };
    window.ensureSignatureInlineImagesInMailSignature = function () {
        return cidsIn(document.getElementById('mailSignature'));
    };
    window.ensureSignatureInlineImages = function () { return cidsIn(editor); };

    window.markInlineAttachments = function (text) {
        var list = parse(text);
        inlineSources = Array.isArray(list) ? list : [];
    };

    function insertNode(node) {
        wholeEditor();
        editor.focus();
        selectionInEditor();
        var range = window.getSelection().getRangeAt(0);
        range.deleteContents();
        range.insertNode(node);
        range.setStartAfter(node);
        range.collapse(true);
        window.getSelection().removeAllRanges();
        window.getSelection().addRange(range);
    }

    function imageFor(cid) {
        var image = document.createElement('img');
        image.setAttribute('src', 'cid:' + cid);
        return image;
    }

    window.insertImage = function (text) {
        var options = parse(text);
        if (!options.cid) return;
        insertNode(imageFor(String(options.cid)));
        contentChanged();
    };

    // Pasted pictures the native side has stored: each takes the place of
    // the picture it was made from, or goes in at the caret.
    window.markPasteImagesSaved = function (text) {
        wholeEditor();
        var options = parse(text);
        var infos = Array.isArray(options.attachInfo) ? options.attachInfo : [];
        infos.forEach(function (info) {
            if (!info || !info.cid) return;
            var pending = editor.querySelector('img[data-pasting]');
            if (pending) {
                pending.removeAttribute('data-pasting');
                pending.setAttribute('src', 'cid:' + info.cid);
            } else {
                insertNode(imageFor(String(info.cid)));
            }
        });
        contentChanged();
    };

    // The content id of a reader's inline picture
    // ("quenrak://mail/<account>/<item>/cid/<id>"), else ''.
    function readerPicture(src) {
        var match = /^quenrak:\/\/mail\/[^\/]+\/[^\/]+\/cid\/([^\/?#]+)$/i.exec(src);
        if (!match) return '';
        try { return decodeURIComponent(match[1]); } catch (e) { return ''; }
    }

    // Pictures that came in with inserted markup: data pictures go to the
    // native side to be stored, pictures of another mail ("cid:" ids this
    // page does not know) are asked for, and anything else is not kept.
    function takePastedImages() {
        var images = editor.querySelectorAll('img:not([data-pasting])');
        var foreign = [];
        for (var i = 0; i < images.length; ++i) {
            var src = images[i].getAttribute('src') || '';
            if (/^data:image\/[a-z+.-]+;base64,/i.test(src)) {
                images[i].setAttribute('data-pasting', '1');
                images[i].removeAttribute('src');
                if (app()) app().onPasteImageData(src);
            } else if (readerPicture(src)) {
                // A picture copied from the reader: its address names this
                // reader's mail and must never leave in the mail; the
                // native side reads the picture as an attachment of that
                // mail and serves it under its content id.
                var cid = 'cid:' + readerPicture(src);
                images[i].setAttribute('src', cid);
                foreign.push({cid: cid});
            } else if (/^quenrak:/i.test(src)) {
                images[i].parentNode.removeChild(images[i]);
            } else if (src.indexOf('cid:') === 0) {
                var known = inlineSources.some(function (s) { return s.cid === src; });
                if (!known) foreign.push({cid: src});
            } else if (!/^https?:/i.test(src)) {
                images[i].parentNode.removeChild(images[i]);
                if (app()) app().onPasteInlineResource(JSON.stringify(['image/png', 'image/jpeg', 'image/gif']));
            }
        }
        if (foreign.length > 0 && app()) app().onPasteInlineAttachment(foreign);
    }

    // Links that came in with inserted markup keep only the schemes a mail may
    // carry to its recipients; any other (this program's own, script, file)
    // leaves its text and loses the link.
    // Links the user made are left as they are: they are marked before
    // markup goes in.
    var mailLinkScheme = /^\s*(https?:|mailto:|#)/i;
    function markOwnLinks() {
        var links = editor.querySelectorAll('a[href]');
        for (var i = 0; i < links.length; ++i) links[i].setAttribute('data-own-link', '1');
    }
    function takePastedLinks() {
        var links = editor.querySelectorAll('a[href]');
        for (var i = 0; i < links.length; ++i) {
            if (links[i].hasAttribute('data-own-link')) {
                links[i].removeAttribute('data-own-link');
            } else if (!mailLinkScheme.test(links[i].getAttribute('href') || '')) {
                links[i].removeAttribute('href');
            }
        }
    }
    editor.addEventListener('beforeinput', function (event) {
        if (event.inputType === 'insertFromPaste') markOwnLinks();
    });

    // Mentions -----------------------------------------------------------------

    window.processAtContent = function () {
        var people = mentions();
        if (client() && client().addAtRecipients) client().addAtRecipients(people);
        return people;
    };

    // Writing a mention: "@" and the first letters of a person offer the
    // people the service's recipient search finds ("AppInterceptor"); the
    // one chosen (Return, Tab or a click) becomes an ".at-mention" element,
    // which the mail then carries as a mentioned person. Escape, a blank or
    // moving away drops the offer.
    var mentionList = null;
    var mentionRows = [];
    var mentionChosen = 0;
    var mentionAsked = '';

    function mentionTerm() {
        var selection = window.getSelection();
        if (!selection || selection.rangeCount === 0 || !selection.isCollapsed) return null;
        var node = selection.anchorNode;
        if (!node || node.nodeType !== 3 || !editor.contains(node)) return null;
        var before = node.data.slice(0, selection.anchorOffset);
        var m = /(^|[\s\u00a0(])@([^\s\u00a0@<>]{1,40})$/.exec(before);
        if (!m) return null;
        return {node: node, end: selection.anchorOffset, start: selection.anchorOffset - m[2].length - 1, text: m[2]};
    }
    function closeMentions() {
        mentionRows = [];
        mentionAsked = '';
        if (mentionList) mentionList.style.display = 'none';
    }
    function peopleOf(text, term) {
        var answer = parse(text);
        var data = answer && answer.data && typeof answer.data === 'object' ? answer.data : answer;
        var found = [];
        (data.suggestionList || []).forEach(function (group) {
            (Array.isArray(group) ? group : [group]).forEach(function (p) { found.push(p); });
        });
        (data.dataList || []).forEach(function (p) { found.push(p); });
        var lower = term.toLowerCase();
        var seen = {};
        return found.filter(function (p) {
            var email = String((p && (p.email || p.displayEmail)) || '');
            var name = String((p && (p.name || p.displayName)) || '');
            if (!email || seen[email.toLowerCase()]) return false;
            if (email.toLowerCase().indexOf(lower) < 0 && name.toLowerCase().indexOf(lower) < 0) return false;
            seen[email.toLowerCase()] = true;
            return true;
        }).slice(0, 8).map(function (p) {
            var email = String(p.email || p.displayEmail);
            var name = String(p.name || p.displayName || '') || email.split('@')[0];
            return {email: email, displayName: name};
        });
    }
    function drawMentions() {
        if (!mentionList) {
            mentionList = document.createElement('ul');
            mentionList.id = 'atMentionList';
            mentionList.setAttribute('role', 'listbox');
            mentionList.style.cssText = 'position:absolute;z-index:10;margin:0;padding:2px 0;list-style:none;' +
                'background:#fff;border:1px solid #ddd;border-radius:4px;box-shadow:0 2px 6px rgba(0,0,0,.15);' +
                'font-size:13px;max-width:420px;';
            mentionList.addEventListener('mousedown', function (event) {
                event.preventDefault();
                event.stopPropagation();
                var row = event.target && event.target.closest ? event.target.closest('li[data-row]') : null;
                if (row) chooseMention(parseInt(row.getAttribute('data-row'), 10));
            });
            document.body.appendChild(mentionList);
        }
        var term = mentionTerm();
        if (!term || mentionRows.length === 0) {
            mentionList.style.display = 'none';
            return;
        }
        mentionList.innerHTML = '';
        mentionRows.forEach(function (person, i) {
            var row = document.createElement('li');
            row.setAttribute('data-row', String(i));
            row.setAttribute('role', 'option');
            row.style.cssText = 'padding:3px 10px;cursor:pointer;white-space:nowrap;' +
                (i === mentionChosen ? 'background:#3da2fd;color:#fff;' : '');
            row.textContent = person.displayName + ' <' + person.email + '>';
            mentionList.appendChild(row);
        });
        var range = document.createRange();
        range.setStart(term.node, term.start);
        range.setEnd(term.node, term.end);
        var box = range.getBoundingClientRect();
        mentionList.style.left = Math.round(box.left + window.scrollX) + 'px';
        mentionList.style.top = Math.round(box.bottom + window.scrollY + 2) + 'px';
        mentionList.style.display = 'block';
    }
    // Each key asks anew, as the address fields' completion does; an answer
    // for letters no longer before the caret is dropped.
    function askMentions() {
        var term = mentionTerm();
        if (!term) return closeMentions();
        if (term.text === mentionAsked) return drawMentions();
        var asked = term.text;
        mentionAsked = asked;
        var web = window.AppInterceptor;
        if (!web || !web.ajaxRequestWithModuleMethodDataCallback) return;
        var data = JSON.stringify({keyword: asked, maxCount: 20, needResolve: '1'});
        web.ajaxRequestWithModuleMethodDataCallback('recipient', 'getRecipientResolveData', data, function (text) {
            var now = mentionTerm();
            if (!now || now.text !== asked) return;
            mentionRows = peopleOf(text, asked);
            mentionChosen = 0;
            drawMentions();
        });
    }
    function chooseMention(index) {
        var person = mentionRows[index];
        var term = mentionTerm();
        closeMentions();
        if (!person || !term) return;
        var range = document.createRange();
        range.setStart(term.node, term.start);
        range.setEnd(term.node, term.end);
        range.deleteContents();
        var mark = document.createElement('span');
        mark.className = 'at-mention';
        mark.setAttribute('data-email', person.email);
        mark.setAttribute('data-name', person.displayName);
        mark.setAttribute('contenteditable', 'false');
        mark.style.color = '#3da2fd';
        mark.textContent = '@' + person.displayName;
        var gap = document.createTextNode('\u00a0');
        range.insertNode(gap);
        range.insertNode(mark);
        var selection = window.getSelection();
        var caret = document.createRange();
        caret.setStart(gap, 1);
        caret.collapse(true);
        selection.removeAllRanges();
        selection.addRange(caret);
        contentChanged();
    }
    editor.addEventListener('input', askMentions);
    editor.addEventListener('keydown', function (event) {
        if (!mentionList || mentionList.style.display === 'none' || mentionRows.length === 0) return;
        if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
            var step = event.key === 'ArrowDown' ? 1 : mentionRows.length - 1;
            mentionChosen = (mentionChosen + step) % mentionRows.length;
            drawMentions();
        } else if (event.key === 'Enter' || event.key === 'Tab') {
            chooseMention(mentionChosen);
        } else if (event.key === 'Escape') {
            closeMentions();
        } else {
            return;
        }
        event.preventDefault();
        event.stopPropagation();
    }, true);
    // Escape in the window closes an open offer first (the window's own
    // Escape closes the window otherwise): true when there was one.
    window.closeMentionOffer = function () {
        var open = !!mentionList && mentionList.style.display !== 'none' && mentionRows.length > 0;
        closeMentions();
        return open;
    };
    // Leaving the text hides the offer; an answer still on its way shows it
    // again only while the caret stands after the same letters.
    editor.addEventListener('blur', function () {
        if (mentionList) mentionList.style.display = 'none';
    });

    // The page toolbar ---------------------------------------------------------

    // Each tool the page can do, with its label in the page's language;
    // a tool of the list that the page cannot do is not offered.
    var toolLabels = {
        'en': {undo: 'Undo', redo: 'Redo', fontfamily: 'Font', fontsize: 'Size', forecolor: 'Text colour',
               backcolor: 'Highlight', bold: 'Bold', italic: 'Italic', underline: 'Underline',
               strikethrough: 'Strikethrough', removeformat: 'Clear formatting', link: 'Link',
               nativeimageinsert: 'Picture', indent: 'Indent', textindent: 'Indent', alignleft: 'Align left',
               aligncenter: 'Centre', alignright: 'Align right', lineheight: 'Line height'},
        'zh-Hans': {undo: '撤销', redo: '重做', fontfamily: '字体', fontsize: '字号', forecolor: '文字颜色',
                    backcolor: '背景色', bold: '粗体', italic: '斜体', underline: '下划线', strikethrough: '删除线',
                    removeformat: '清除格式', link: '链接', nativeimageinsert: '图片', indent: '缩进',
                    textindent: '缩进', alignleft: '左对齐', aligncenter: '居中', alignright: '右对齐',
                    lineheight: '行高'},
        'zh-Hant': {undo: '復原', redo: '重做', fontfamily: '字型', fontsize: '字級', forecolor: '文字顏色',
                    backcolor: '背景色', bold: '粗體', italic: '斜體', underline: '底線', strikethrough: '刪除線',
                    removeformat: '清除格式', link: '連結', nativeimageinsert: '圖片', indent: '縮排',
                    textindent: '縮排', alignleft: '靠左', aligncenter: '置中', alignright: '靠右',
                    lineheight: '行高'}
    };
    var toolFaces = {bold: 'B', italic: 'I', underline: 'U', strikethrough: 'S'};
    var toolFonts = ['Helvetica Neue', 'Arial', 'DejaVu Sans', 'DejaVu Serif', 'Times New Roman', 'Courier New',
                     'WenQuanYi Micro Hei'];
    var toolSizes = [9, 10, 11, 12, 13, 14, 16, 18, 24, 36, 48, 64, 72, 96];
    var toolHeights = ['1', '1.5', '1.75', '2', '3'];

    function pageLanguage() {
        var meta = document.querySelector('meta[name="quenrak-language"]');
        var language = meta ? meta.getAttribute('content') : '';
        return toolLabels[language] ? language : 'en';
    }

    // A pop-up or colour field takes the keyboard, and with it the caret:
    // the caret in the text is kept as the control is pressed and put back
    // before its command runs.
    var keptRange = null;
    function keepCaret() {
        var selection = window.getSelection();
        if (selection.rangeCount > 0 && editor.contains(selection.getRangeAt(0).commonAncestorContainer)) {
            keptRange = selection.getRangeAt(0).cloneRange();
        }
    }
    function runKept(name, value) {
        if (keptRange) {
            var selection = window.getSelection();
            selection.removeAllRanges();
            selection.addRange(keptRange);
        }
        window.execCommand(name, value);
    }

    function choice(label, values, shown, command) {
        var select = document.createElement('select');
        select.setAttribute('aria-label', label);
        select.title = label;
        var head = document.createElement('option');
        head.textContent = label;
        head.value = '';
        select.appendChild(head);
        values.forEach(function (value) {
            var option = document.createElement('option');
            option.value = String(value);
            option.textContent = shown(value);
            select.appendChild(option);
        });
        select.addEventListener('mousedown', keepCaret);
        select.addEventListener('change', function () {
            if (select.value) runKept(command, select.value);
            select.value = '';
        });
        return select;
    }

    function colourField(label, command) {
        var field = document.createElement('input');
        field.type = 'color';
        // A highlight starts yellow, a text colour black.
        field.value = command === 'backcolor' ? '#ffff00' : '#000000';
        field.setAttribute('aria-label', label);
        field.title = label;
        field.addEventListener('mousedown', keepCaret);
        field.addEventListener('change', function () { runKept(command, field.value); });
        return field;
    }

    function askLink() {
        keepCaret();
        var href = window.prompt(toolLabels[pageLanguage()].link, 'https://');
        // As the link sheet of the compose window: a scheme, "://" and more.
        if (href && /^[A-Za-z][A-Za-z0-9+.-]*:\/\/\S+$/.test(href)) runKept('link', JSON.stringify({href: href}));
    }

    var toolActions = {
        bold: function () { window.execCommand('bold'); },
        italic: function () { window.execCommand('italic'); },
        underline: function () { window.execCommand('underline'); },
        strikethrough: function () { document.execCommand('strikeThrough', false, null); contentChanged(); },
        undo: function () { document.execCommand('undo', false, null); },
        redo: function () { document.execCommand('redo', false, null); },
        removeformat: function () { document.execCommand('removeFormat', false, null); contentChanged(); },
        nativeimageinsert: function () { if (app()) app().onPickImages(); },
        alignleft: function () { window.execCommand('justify', 'left'); },
        aligncenter: function () { window.execCommand('justify', 'center'); },
        alignright: function () { window.execCommand('justify', 'right'); },
        indent: function () { document.execCommand('indent', false, null); contentChanged(); },
        textindent: function () { document.execCommand('indent', false, null); contentChanged(); },
        link: askLink
    };

    function buildToolbar() {
        var bar = document.getElementById('pageToolbar');
        if (!bar) return;
        var labels = toolLabels[pageLanguage()];
        var tools = (bar.getAttribute('data-tools') || '').split(/\s+/).filter(Boolean);
        tools.forEach(function (tool) {
            var label = labels[tool];
            var control = null;
            if (tool === 'fontfamily') {
                control = choice(label, toolFonts, function (v) { return v; }, 'fontfamily');
            } else if (tool === 'fontsize') {
                control = choice(label, toolSizes.map(function (v) { return v + 'px'; }),
                                 function (v) { return v.replace('px', ' px'); }, 'fontsize');
            } else if (tool === 'lineheight') {
                control = choice(label, toolHeights, function (v) { return v; }, 'lineheight');
            } else if (tool === 'forecolor' || tool === 'backcolor') {
                control = colourField(label, tool);
            } else if (toolActions[tool] && label) {
                control = document.createElement('button');
                control.type = 'button';
                control.textContent = toolFaces[tool] || label;
                control.setAttribute('aria-label', label);
                control.title = label;
                control.addEventListener('mousedown', function (event) { event.preventDefault(); });
                control.addEventListener('click', toolActions[tool]);
            }
            if (!control) return;
            control.setAttribute('data-tool', tool);
            bar.appendChild(control);
        });
    }

    // Links ----------------------------------------------------------------------

    // A click on a link edits the text; Ctrl+click (Cmd+click) follows it.
    // The page never leaves: the follow is a link click outside the editing
    // area, which the native side hands to the link dispatch.
    function followLink(href) {
        var anchor = document.createElement('a');
        anchor.href = href;
        anchor.style.display = 'none';
        document.body.appendChild(anchor);
        anchor.click();
        document.body.removeChild(anchor);
    }
    editor.addEventListener('click', function (event) {
        if (!(event.ctrlKey || event.metaKey)) return;
        var link = event.target && event.target.closest ? event.target.closest('a[href]') : null;
        if (!link || !editor.contains(link)) return;
        event.preventDefault();
        followLink(link.getAttribute('href'));
    });

    // Start --------------------------------------------------------------------

    buildToolbar();
    // Typing into a long mail must not pay for the reports at every key:
    // they are made once a burst of input or caret moves settles. The engine
    // may not run a hidden page's timers until it is shown again, so there a
    // report is made at once, and one still waiting is made as the page hides.
    function settled(work) {
        var last = 0;
        var timer = 0;
        function report() {
            if (timer) clearTimeout(timer);
            timer = 0;
            last = Date.now();
            work();
        }
        document.addEventListener('visibilitychange', function () {
            if (timer && document.visibilityState === 'hidden') report();
        });
        return function () {
            // The first of a burst at once, the rest once it settles.
            if (Date.now() - last >= 100 || document.visibilityState === 'hidden') return report();
            if (!timer) timer = setTimeout(report, 100);
        };
    }
    var contentChangedSoon = settled(contentChanged);
    var reportStylesSoon = settled(reportStyles);
    editor.addEventListener('input', function (event) {
        edited = true;
        // The engine's own paste of markup brings its pictures as they were
        // copied; they are taken over as after an inserted piece of markup.
        if (event.inputType === 'insertFromPaste') {
            takePastedImages();
            takePastedLinks();
        }
        contentChangedSoon();
    });
    editor.addEventListener('drop', function (event) {
        // Dropped files are the native side's; the page inserts nothing.
        event.preventDefault();
        if (app()) app().onDropAttachment(null);
    });
    // A press anywhere on the page outside the text (below its last line,
    // in the margins) puts the caret at the end of the user's own part, so
    // that what is typed next goes into the mail.
    document.addEventListener('mousedown', function (event) {
        if (event.button !== 0 || editor.contains(event.target)) return;
        var bar = document.getElementById('pageToolbar');
        if (bar && bar.contains(event.target)) return;
        event.preventDefault();
        editor.focus();
        var range = document.createRange();
        range.selectNodeContents(defaultArea() || editor);
        range.collapse(false);
        var selection = window.getSelection();
        selection.removeAllRanges();
        selection.addRange(range);
    });
    document.addEventListener('selectionchange', reportStylesSoon);
    if (window.ResizeObserver) new ResizeObserver(function () { reportHeight(false); }).observe(document.body);

    QSHBridgeUtil.onReady(function () {
        if (window.markdownHelper && markdownHelper.loadCSS) {
            markdownHelper.loadCSS('compose_mail_body.css', function (text) { bodyCss = text || ''; });
        }
        if (app()) app().onEditorDidLoad();
        reportHeight(true);
    });
})();
