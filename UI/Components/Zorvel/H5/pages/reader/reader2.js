// The reader's page script, in the application world: the mail's own markup
// never runs script (main-world script is off and the page's policy allows
// none), whether it came in the page or through "loadBody". The native side
// calls the functions below; the page reports the body's height through
// "App".
var labels = { 'body.hide.quote': 'Hide quoted text', 'body.show.quote': 'Show quoted text',
               'body.zoom': 'Open in a window' };
var lastHeight = -1;
var bodyKey = 0;

function container() { return document.getElementById('mailBody'); }

// No height is reported until the native side has shown a body (served in
// the page or handed over): before that a served body's quote is not yet
// folded and a template's box is empty, and a cell sized for either would
// shrink or grow a moment later, moving every mail below it.
function reportHeight(force) {
    if (bodyKey === 0) return;
    var box = container();
    if (!box) return;
    var offer = document.getElementById('zoomOffer');
    var offerHeight = offer ? offer.getBoundingClientRect().height + 6 : 0;
    var height = Math.ceil(box.getBoundingClientRect().height + offerHeight +
                           document.getElementById('forwarded').getBoundingClientRect().height);
    if (!force && height === lastHeight) return;
    lastHeight = height;
    var key = bodyKey;
    QSHBridgeUtil.onReady(function () {
        if (window.App) App.contentHeightDidChange(height, String(key));
    });
}

// A control before `quote` that hides and shows it, hidden at first
// unless `revealed`.
function addQuoteToggle(quote, revealed) {
    var toggle = document.createElement('div');
    toggle.className = 'quote-toggle';
    toggle.setAttribute('role', 'button');
    quote.classList.toggle('quote-folded', !revealed);
    toggle.textContent = labels[revealed ? 'body.hide.quote' : 'body.show.quote'];
    toggle.addEventListener('click', function () {
        var folded = quote.classList.toggle('quote-folded');
        toggle.textContent = labels[folded ? 'body.show.quote' : 'body.hide.quote'];
        reportHeight(false);
    });
    quote.parentNode.insertBefore(toggle, quote);
    return toggle;
}

function foldQuote(box) {
    // The last top-level quotation is the earlier mail this one answers.
    var quotes = box.querySelectorAll(':scope > blockquote');
    if (quotes.length === 0) return;
    addQuoteToggle(quotes[quotes.length - 1], false);
}

// The forwarded part's toggle speaks the labels of the last "loadI18N".
function relabelForwarded() {
    var toggle = document.querySelector('#forwarded > .quote-toggle');
    var quote = document.querySelector('#forwarded > blockquote');
    if (!toggle || !quote) return;
    toggle.textContent = labels[quote.classList.contains('quote-folded') ? 'body.show.quote' : 'body.hide.quote'];
}

// A body wider than the pane (a wide table, a fixed-width newsletter) can
// be read whole in a window of its own: the page offers it, and "App"
// opens the zoomed-out preview with the body and the page's style.
function offerZoom(box) {
    var old = document.getElementById('zoomOffer');
    if (old) old.remove();
    if (box.scrollWidth <= box.clientWidth + 1) return;
    var offer = document.createElement('div');
    offer.id = 'zoomOffer';
    offer.className = 'zoom-offer';
    offer.setAttribute('role', 'button');
    offer.textContent = labels['body.zoom'];
    offer.title = labels['body.zoom'];
    offer.addEventListener('click', function () {
        var style = Array.prototype.map.call(document.querySelectorAll('style'), function (s) {
            return s.textContent;
        }).join('\n');
        var html = box.innerHTML;
        var width = box.scrollWidth;
        QSHBridgeUtil.onReady(function () { if (window.App) App.zoomOut(html, width, style); });
    });
    box.parentNode.insertBefore(offer, box);
}

window.loadI18N = function (text) {
    var given = typeof text === 'string' ? JSON.parse(text) : text;
    if (!given) return;
    Object.keys(labels).forEach(function (key) {
        if (typeof given[key] === 'string') labels[key] = given[key];
    });
    relabelForwarded();
};

// The quoted or forwarded mail a draft keeps apart from its body, shown
// below it as the sent mail will carry it: the header, then the mail
// quoted, behind the quote's toggle (revealed when the native side asks).
window.populateForwarded = function (text) {
    var given = JSON.parse(text);
    var forwarded = document.getElementById('forwarded');
    forwarded.innerHTML = '';
    if (!given || !given.showForwarded) return;
    var header = document.createElement('div');
    header.className = 'forward-header';
    header.innerHTML = given.forwardHeaderText || '';
    forwarded.appendChild(header);
    if (!given.forwardedBody) return;
    var quote = document.createElement('blockquote');
    quote.innerHTML = given.forwardedBody;
    forwarded.appendChild(quote);
    addQuoteToggle(quote, given.autoRevealForwardedText === true);
};

// `richText`: the mail is written in HTML (the view model's content type
// is not 0); a plain-text mail keeps its line breaks.
window.loadBody = function (body, noReferMail, richText, hideBigAttachment) {
    var box = container();
    bodyKey += 1;
    box.className = '';
    if (!richText) box.classList.add('plain-text');
    if (hideBigAttachment) box.classList.add('hide-big-attachment');
    box.innerHTML = typeof body === 'string' ? body : '';
    if (noReferMail === 0) foldQuote(box);
    offerZoom(box);
    lastHeight = -1;
    reportHeight(true);
};

// The body the page was served with: folded (once per document) and
// measured like a body handed over by "loadBody".
window.showServedBody = function (noReferMail) {
    var box = container();
    bodyKey += 1;
    if (box.getAttribute('data-shown') !== '1') {
        box.setAttribute('data-shown', '1');
        if (noReferMail === 0) foldQuote(box);
    }
    offerZoom(box);
    lastHeight = -1;
    reportHeight(true);
};

// The text selection's rectangle as "{{x, y}, {width, height}}", in points
// from the page's top left (the page never scrolls); "{{0, 0}, {0, 0}}"
// without a selection.
window.getSelectionArea = function () {
    var selection = window.getSelection();
    if (!selection || selection.rangeCount === 0 || selection.isCollapsed) return '{{0, 0}, {0, 0}}';
    var r = selection.getRangeAt(0).getBoundingClientRect();
    return '{{' + r.left + ', ' + r.top + '}, {' + r.width + ', ' + r.height + '}}';
};

window.getDocumentHeight = function () {
    return Math.ceil(document.body.getBoundingClientRect().height);
};

window.highlightConetentKeyword = function (keyword) {
    var box = container();
    box.querySelectorAll('mark.keyword-highlight').forEach(function (mark) {
        mark.replaceWith(document.createTextNode(mark.textContent));
    });
    box.normalize();
    if (typeof keyword !== 'string' || keyword.length === 0) return;
    var needle = keyword.toLowerCase();
    var walker = document.createTreeWalker(box, NodeFilter.SHOW_TEXT);
    var found = [];
    while (walker.nextNode()) found.push(walker.currentNode);
    found.forEach(function (node) {
        var text = node.nodeValue;
        var at = text.toLowerCase().indexOf(needle);
        if (at < 0) return;
        var range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + keyword.length);
        var mark = document.createElement('mark');
        mark.className = 'keyword-highlight';
        range.surroundContents(mark);
    });
};

document.addEventListener('click', function (event) {
    var target = event.target;
    if (target && target.tagName === 'IMG' && container().contains(target)) {
        var source = target.getAttribute('src') || '';
        QSHBridgeUtil.onReady(function () { if (window.App) App.clickOnImage(source); });
    }
}, true);

if (typeof ResizeObserver !== 'undefined') {
    new ResizeObserver(function () { reportHeight(false); }).observe(container());
}
