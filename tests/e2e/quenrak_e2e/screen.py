"""What a user sees and does: the program's windows as the accessibility bus
shows them (roles, names, texts, states), the pointer and keyboard through
xdotool, and pictures of the screen."""

import collections
import os
import struct
import subprocess
import threading
import time
import zlib

import pyatspi

ROLE_NAMES = {
    "button": pyatspi.ROLE_PUSH_BUTTON,
    "toggle": pyatspi.ROLE_TOGGLE_BUTTON,
    "check": pyatspi.ROLE_CHECK_BOX,
    "menu": pyatspi.ROLE_MENU,
    "menuitem": pyatspi.ROLE_MENU_ITEM,
    "popup": pyatspi.ROLE_POPUP_MENU,
    "text": pyatspi.ROLE_TEXT,
    "entry": pyatspi.ROLE_ENTRY,
    "list": pyatspi.ROLE_LIST,
    "listitem": pyatspi.ROLE_LIST_ITEM,
    "tree": pyatspi.ROLE_TREE,
    "treeitem": pyatspi.ROLE_TREE_ITEM,
    "table": pyatspi.ROLE_TABLE,
    "cell": pyatspi.ROLE_TABLE_CELL,
    "frame": pyatspi.ROLE_FRAME,
    "dialog": pyatspi.ROLE_DIALOG,
    "document": pyatspi.ROLE_DOCUMENT_WEB,
    "label": pyatspi.ROLE_LABEL,
    "pagetab": pyatspi.ROLE_PAGE_TAB,
    "combo": pyatspi.ROLE_COMBO_BOX,
    "radio": pyatspi.ROLE_RADIO_BUTTON,
}

# Roles a user presses or picks, which must carry a name.
PRESSABLE = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
             pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_MENU, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_RADIO_BUTTON,
             pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TREE_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM,
             pyatspi.ROLE_RADIO_MENU_ITEM}


def S_name(node):
    return safe(lambda: node.name, "") if node is not None else ""


def safe(call, default=None):
    try:
        return call()
    except Exception:  # a node can go away between two calls
        return default


def name_of(node):
    return safe(lambda: node.name, "") or ""


def description_of(node):
    return safe(lambda: node.description, "") or ""


def role_of(node):
    return safe(lambda: node.getRole(), None)


def states_of(node):
    state = safe(lambda: node.getState(), None)
    return state


def has_state(node, state):
    s = states_of(node)
    return bool(s and s.contains(state))


def showing(node):
    return has_state(node, pyatspi.STATE_SHOWING)


def children(node, limit=2000):
    count = safe(lambda: node.childCount, 0) or 0
    out = []
    for i in range(min(count, limit)):
        child = safe(lambda: node.getChildAtIndex(i))
        if child is not None:
            out.append(child)
    return out


def walk(node, depth=0, max_depth=40, max_rows=60, skip=None):
    """The node and what lies below it, depth first. A list's or table's rows
    beyond `max_rows` are not visited: a user sees a screenful of them; nor
    is what lies below a node `skip` answers true for."""
    yield node, depth
    if skip is not None and depth > 0 and skip(node):
        return
    if depth >= max_depth:
        return
    role = role_of(node)
    kids = children(node)
    if role in (pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE):
        kids = kids[:max_rows]
    for child in kids:
        yield from walk(child, depth + 1, max_depth, max_rows, skip)


def first_found(root, pred, prune=None, max_nodes=3000):
    """The first node below `root`, breadth first, that `pred` answers true
    for; hidden subtrees and those `prune` answers true for are not entered.
    A look that stops at its find asks the bus far less than a whole walk."""
    queue = collections.deque(children(root))
    seen = 0
    while queue and seen < max_nodes:
        node = queue.popleft()
        seen += 1
        if not showing(node):
            continue
        if pred(node):
            return node
        if prune is not None and prune(node):
            continue
        queue.extend(children(node))
    return None


def index_path(node, top):
    """The child indexes that lead from `top` down to `node`, or None."""
    path = []
    for _ in range(60):
        if node == top:
            return path[::-1]
        index = safe(lambda: node.getIndexInParent(), -1)
        parent = safe(lambda: node.parent)
        if parent is None or index is None or index < 0:
            return None
        path.append(index)
        node = parent
    return None


def follow(top, path):
    """The node the child indexes `path` lead to from `top`, or None."""
    node = top
    for index in path:
        node = safe(lambda: node.getChildAtIndex(index))
        if node is None:
            return None
    return node


def text_of(node):
    """The node's text: its text interface's whole text, else its name."""
    text = safe(lambda: node.queryText())
    if text is not None:
        value = safe(lambda: text.getText(0, -1))
        if value:
            return value
    return name_of(node)


def extents(node):
    comp = safe(lambda: node.queryComponent())
    if comp is None:
        return None
    box = safe(lambda: comp.getExtents(pyatspi.DESKTOP_COORDS))
    if box is None or box.width <= 0 or box.height <= 0:
        return None
    return box.x, box.y, box.width, box.height


class Screen:
    def __init__(self, env, shots_dir, app_name="quenrak"):
        self.env = env
        self.shots_dir = shots_dir
        self.app_name = app_name
        os.makedirs(shots_dir, exist_ok=True)
        # How much longer than planned every wait may take: a sanitizer
        # build runs the program several times slower.
        self.scale = 1.0
        # What has the keyboard, as a screen reader learns it: from the
        # focus events (a popup menu is no window of the application's).
        self.focused = None
        pyatspi.Registry.registerEventListener(self._on_focus, "object:state-changed:focused")

    def _on_focus(self, event):
        if event.detail1 and self.app_name in (S_name(safe(lambda: event.host_application)) or "").lower():
            self.focused = event.source

    def pump(self, seconds=0.0):
        """Takes in the events the bus has sent."""
        from gi.repository import GLib
        context = GLib.MainContext.default()
        end = time.monotonic() + seconds
        while True:
            while context.pending():
                context.iteration(False)
            if time.monotonic() >= end:
                break
            time.sleep(0.02)

    def focused_menu(self):
        """The popup menu that holds the focused item, if any."""
        self.pump()
        node = self.focused
        for _ in range(3):
            if node is None:
                return None
            if role_of(node) == pyatspi.ROLE_POPUP_MENU or role_of(node) == pyatspi.ROLE_MENU:
                return node
            node = safe(lambda: node.parent)
        return None

    # ---- finding
    def app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        found = None
        for node in children(desktop):
            if name_of(node).lower() == self.app_name:
                found = node  # the newest start is listed last
        return found

    def windows(self):
        app = self.app()
        return children(app) if app is not None else []

    def window(self, name=None, role=None, contains=None, description=None):
        for win in self.windows():
            title = name_of(win)
            if role is not None and role_of(win) != ROLE_NAMES.get(role, role):
                continue
            if name is not None and title != name:
                continue
            if contains is not None and contains not in title:
                continue
            if description is not None and description_of(win) != description:
                continue
            if not showing(win):
                continue
            return win
        return None

    def find_all(self, root, role=None, name=None, contains=None, pred=None, visible=True, max_rows=60):
        want = ROLE_NAMES.get(role, role) if role is not None else None
        out = []
        if root is None:
            return out
        for node, _ in walk(root, max_rows=max_rows):
            if want is not None and role_of(node) != want:
                continue
            n = name_of(node)
            if name is not None and n != name:
                continue
            if contains is not None and contains.lower() not in n.lower():
                continue
            if visible and not showing(node):
                continue
            if pred is not None and not pred(node):
                continue
            out.append(node)
        return out

    def find(self, root, role=None, name=None, contains=None, pred=None, visible=True, max_rows=60):
        found = self.find_all(root, role, name, contains, pred, visible, max_rows)
        return found[0] if found else None

    def wait(self, fn, timeout=10.0, step=0.2):
        end = time.monotonic() + timeout * self.scale
        while True:
            self.pump()
            value = safe(fn)
            if value:
                return value
            if time.monotonic() >= end:
                return value
            time.sleep(step)

    # ---- doing
    def xdo(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=30)

    def click(self, node, button=1, double=False, settle=0.15):
        box = extents(node)
        if box is None:
            raise AssertionError(f"\"{name_of(node)}\" has no place on the screen")
        x, y, w, h = box
        self.click_at(x + w // 2, y + h // 2, button, double, settle)

    def click_here(self, button=1):
        """A press and release where the pointer is, sent straight to the X
        server (no program started for it); returns the moment the press
        was sent."""
        from Xlib import X, display as xdisplay
        from Xlib.ext import xtest
        d = xdisplay.Display(self.env.get("DISPLAY"))
        try:
            sent = time.monotonic()
            xtest.fake_input(d, X.ButtonPress, button)
            xtest.fake_input(d, X.ButtonRelease, button)
            d.sync()
        finally:
            d.close()
        return sent

    def pointer(self):
        found = self.xdo("getmouselocation", "--shell")
        place = dict(line.split("=", 1) for line in found.stdout.split() if "=" in line)
        try:
            return int(place.get("X", "")), int(place.get("Y", ""))
        except ValueError:
            return None

    def click_at(self, x, y, button=1, double=False, settle=0.15):
        # "mousemove --sync" to where the pointer already is waits out
        # xdotool's own 15 s for a move that never comes: a second click on
        # the same place steps off by a pixel and back, so that the window
        # now under the pointer (another may have closed there) sees it
        # arrive before the click.
        if self.pointer() == (x, y):
            args = ["mousemove", "--sync", str(x + 1), str(y), "mousemove", "--sync", str(x), str(y), "click"]
        else:
            args = ["mousemove", "--sync", str(x), str(y), "click"]
        if double:
            args += ["--repeat", "2", "--delay", "80"]
        self.xdo(*args, str(button))
        time.sleep(settle)

    def press(self, node):
        """The node's own action (a button's "Press"), else a click on it."""
        action = safe(lambda: node.queryAction())
        if action is not None and safe(lambda: action.nActions, 0):
            names = [safe(lambda i=i: action.getName(i), "") for i in range(action.nActions)]
            for wanted in ("Press", "press", "click", "Toggle", "toggle", "SetFocus"):
                if wanted in names:
                    action.doAction(names.index(wanted))
                    time.sleep(0.15)
                    return
        self.click(node)

    def key(self, *keys):
        self.xdo("key", "--clearmodifiers", "--delay", "60", *keys)
        time.sleep(0.15)

    def type(self, text):
        self.xdo("type", "--clearmodifiers", "--delay", "25", text)
        time.sleep(0.1)

    def focus_window(self, win):
        """Gives the window the keyboard, as a click on its title would."""
        title = name_of(win)
        box = extents(win)
        if box:
            found = self.xdo("search", "--onlyvisible", "--name", "^" + _regex(title) + "$")
            for wid in found.stdout.split():
                self.xdo("windowfocus", "--sync", wid)
                self.xdo("windowraise", wid)
                break

    def drag_files(self, win, paths, points, pause=0.4, before_drop=None):
        """Drags local files onto the window from outside the program, as a
        file manager does (the X drag-and-drop protocol, XDND 5): the
        pointer passes through `points` (screen coordinates) and the files
        are dropped at the last one, after `before_drop` ran when given.
        True when the window took the drop."""
        from Xlib import X, Xatom, display as xdisplay, protocol
        title = name_of(win)
        found = self.xdo("search", "--onlyvisible", "--name", "^" + _regex(title) + "$").stdout.split()
        if not found:
            return False
        d = xdisplay.Display(self.env.get("DISPLAY"))
        try:
            atom = d.intern_atom
            target = d.create_resource_object("window", int(found[0]))
            source = d.screen().root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent, X.InputOutput,
                                                   X.CopyFromParent, event_mask=X.PropertyChangeMask)
            uri_list = atom("text/uri-list")
            selection = atom("XdndSelection")
            copy = atom("XdndActionCopy")
            source.set_selection_owner(selection, X.CurrentTime)
            payload = "".join("file://" + p + "\r\n" for p in paths).encode()

            def send(kind, data):
                event = protocol.event.ClientMessage(window=target, client_type=atom(kind),
                                                     data=(32, (data + [0, 0, 0, 0, 0])[:5]))
                target.send_event(event)
                d.flush()

            def serve(until, seconds):
                """Answers the target's requests for the files until it sends
                the message `until`; its data, or None."""
                end = time.time() + seconds
                while time.time() < end:
                    while d.pending_events():
                        event = d.next_event()
                        if event.type == X.SelectionRequest:
                            prop = event.property or event.target
                            if event.target == uri_list:
                                event.requestor.change_property(prop, uri_list, 8, payload)
                            else:
                                prop = X.NONE
                            reply = protocol.event.SelectionNotify(time=event.time, requestor=event.requestor,
                                                                   selection=event.selection, target=event.target,
                                                                   property=prop)
                            event.requestor.send_event(reply)
                            d.flush()
                        elif event.type == X.ClientMessage and event.client_type == atom(until):
                            return event.data[1]
                    time.sleep(0.02)
                return None

            send("XdndEnter", [source.id, 5 << 24, uri_list])
            status = None
            for x, y in points:
                self.xdo("mousemove", "--sync", str(x), str(y))
                send("XdndPosition", [source.id, 0, (x << 16) | y, X.CurrentTime, copy])
                status = serve("XdndStatus", 5)
                time.sleep(pause)
            if status is None or not (status[1] & 1):
                send("XdndLeave", [source.id, 0])
                return False
            if before_drop:
                before_drop()
            send("XdndDrop", [source.id, 0, X.CurrentTime])
            finished = serve("XdndFinished", 10)
            source.destroy()
            d.flush()
            return finished is not None and bool(finished[1] & 1)
        finally:
            d.close()

    def close_window(self, win):
        """Asks the window to close, as its title bar's close button does
        (WM_DELETE_WINDOW): the program may still ask before it closes."""
        from Xlib import X, display as xdisplay, protocol
        title = name_of(win)
        found = self.xdo("search", "--onlyvisible", "--name", "^" + _regex(title) + "$")
        d = xdisplay.Display(self.env.get("DISPLAY"))
        try:
            protocols = d.intern_atom("WM_PROTOCOLS")
            delete = d.intern_atom("WM_DELETE_WINDOW")
            for wid in found.stdout.split():
                window = d.create_resource_object("window", int(wid))
                event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                                     data=(32, [delete, X.CurrentTime, 0, 0, 0]))
                window.send_event(event)
            d.sync()
        finally:
            d.close()
        time.sleep(0.3)

    def clipboard(self, target="TARGETS", timeout=2.0):
        """What the clipboard's owner gives for `target` now, as a pasting
        program would ask for it: the list of offered formats for
        "TARGETS", else the data's bytes; None when nobody answers."""
        from Xlib import X, Xatom, display as xdisplay
        d = xdisplay.Display(self.env.get("DISPLAY"))
        try:
            clipboard = d.intern_atom("CLIPBOARD")
            if d.get_selection_owner(clipboard) == X.NONE:
                return None
            wanted, prop = d.intern_atom(target), d.intern_atom("QUENRAK_E2E_CLIPBOARD")
            window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
            window.convert_selection(clipboard, wanted, prop, X.CurrentTime)
            d.flush()
            end = time.monotonic() + timeout
            while time.monotonic() < end:
                while d.pending_events():
                    event = d.next_event()
                    if event.type != X.SelectionNotify:
                        continue
                    if event.property == X.NONE:
                        return None
                    reply = window.get_full_property(prop, X.AnyPropertyType)
                    if reply is None:
                        return None
                    if target == "TARGETS":
                        return [d.get_atom_name(a) for a in reply.value]
                    value = reply.value
                    return value if isinstance(value, bytes) else bytes(value)
                time.sleep(0.05)
            return None
        finally:
            d.close()

    # ---- seeing
    def picture_now(self):
        return Picture(self.env.get("DISPLAY"))

    def watch(self, box, period=0.01):
        return RegionWatch(self.env.get("DISPLAY"), box, period)

    def keep(self, picture, name):
        path = os.path.join(self.shots_dir, name if name.endswith(".png") else name + ".png")
        picture.save(path)
        return path

    def shot(self, name):
        path = os.path.join(self.shots_dir, name if name.endswith(".png") else name + ".png")
        write_screen_png(self.env.get("DISPLAY"), path)
        return path


class Picture:
    """What the X server shows at one moment, as its raw pixels (one 32-bit
    word a pixel): taken in a few milliseconds, so a figure can be stamped
    with the picture that proves it; encoded as a PNG only when saved."""

    def __init__(self, display):
        from Xlib import X, display as xdisplay
        d = xdisplay.Display(display)
        try:
            root = d.screen().root
            geo = root.get_geometry()
            self.width, self.height = geo.width, geo.height
            self.raw = root.get_image(0, 0, self.width, self.height, X.ZPixmap, 0xffffffff).data
            self.taken = time.monotonic()
            self.windows = _shown_windows(d, root)
        finally:
            d.close()

    def uncovered(self, box, title_prefix):
        """Whether `box` lies inside the shown window whose title begins with
        `title_prefix`, and no window above it covers any of the box."""
        return self.visible_part(box, title_prefix) == box

    def visible_part(self, box, title_prefix):
        """The band of `box` that the shown window whose title begins with
        `title_prefix` holds and no window above it covers, once windows
        across its whole width have taken its top or bottom; None if a
        window covers it otherwise or less than 12 pixels are left."""
        below = None
        for index, (place, title) in enumerate(self.windows):
            if title.startswith(title_prefix) and inside(box, place):
                below = index
        if below is None:
            return None
        x, top, w, bottom = box[0], box[1], box[2], box[1] + box[3]
        for place in [p for p, _ in self.windows[below + 1:]]:
            if not _overlap((x, top, w, bottom - top), place):
                continue
            if place[0] > x or place[0] + place[2] < x + w:
                return None
            if place[1] <= top:
                top = max(top, place[1] + place[3])
            elif place[1] + place[3] >= bottom:
                bottom = min(bottom, place[1])
            else:
                return None
            if bottom - top < 12:
                return None
        return (x, top, w, bottom - top)

    def ink(self, box):
        """How many pixels of `box` (x, y, w, h on the screen) differ from
        its most common colour: 0 for a box painted in one colour or not
        painted at all, hundreds for a line of text."""
        x, y, w, h = box
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        if x1 <= x0 or y1 <= y0:
            return 0
        words = memoryview(self.raw).cast("I")
        counts = collections.Counter()
        for row in range(y0, y1):
            start = row * self.width
            counts.update(words[start + x0:start + x1].tolist())
        total = (x1 - x0) * (y1 - y0)
        return total - counts.most_common(1)[0][1]

    def pixels(self, box):
        return _box_bytes(self.raw, (0, 0, self.width, self.height), box)

    def save(self, path):
        write_png(self.width, self.height, self.raw, path)


class RegionWatch:
    """Pictures of one region of the screen (of all of it when `box` is
    None), taken every few milliseconds by a thread of its own and kept when
    they change. A slow look over the accessibility bus finds what a picture
    shows; the pictures kept say since when the screen has shown it. Kept
    `packed` they cost a tenth of the memory, for watches of many seconds."""

    def __init__(self, display, box=None, period=0.01, packed=False):
        self.display = display
        self.box = box
        self.period = period
        self.packed = packed
        self.frames = []  # (moment the picture was in, raw pixels, packed if asked)
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        if box is None:
            from Xlib import display as xdisplay
            d = xdisplay.Display(display)
            try:
                geo = d.screen().root.get_geometry()
                self.box = (0, 0, geo.width, geo.height)
            finally:
                d.close()

    def start(self):
        self._thread.start()
        return self

    def stop(self):
        self._stop.set()
        self._thread.join(5)

    def __enter__(self):
        return self.start()

    def __exit__(self, *_):
        self.stop()

    def _run(self):
        from Xlib import X, display as xdisplay
        d = xdisplay.Display(self.display)
        try:
            root = d.screen().root
            x, y, w, h = self.box
            last = None
            while not self._stop.is_set():
                raw = root.get_image(x, y, w, h, X.ZPixmap, 0xffffffff).data
                now = time.monotonic()
                if raw != last:
                    self.frames.append((now, zlib.compress(raw, 1) if self.packed else raw))
                    last = raw
                self._stop.wait(self.period)
        finally:
            d.close()

    def _raw(self, kept):
        return zlib.decompress(kept) if self.packed else kept

    def shown_since(self, picture, boxes):
        """The earliest moment from which every picture up to `picture` has
        shown in `boxes` just what `picture` shows there; `picture`'s own
        moment if the pictures kept do not reach back before it (or do not
        hold the boxes)."""
        if not all(inside(b, self.box) for b in boxes):
            return picture.taken
        wanted = [picture.pixels(b) for b in boxes]
        since = picture.taken
        for moment, kept in reversed([f for f in self.frames if f[0] <= picture.taken]):
            raw = self._raw(kept)
            if [_box_bytes(raw, self.box, b) for b in boxes] != wanted:
                break
            since = moment
        return since

    def changes(self, box, after):
        """The moments after `after` at which `box` showed other pixels than
        the picture before."""
        out, last = [], None
        for moment, kept in self.frames:
            now = _box_bytes(self._raw(kept), self.box, box)
            if last is not None and now != last and moment > after:
                out.append(moment)
            last = now
        return out

    def changed_places(self, box, after):
        """For each moment of `changes(box, after)`: the smallest box (screen
        coordinates) that holds every pixel of `box` that changed then."""
        out, last = [], None
        x, y, w, _ = box
        for moment, kept in self.frames:
            now = _box_bytes(self._raw(kept), self.box, box)
            if last is not None and now != last and moment > after:
                rows = [r for r in range(len(now) // (w * 4))
                        if now[r * w * 4:(r + 1) * w * 4] != last[r * w * 4:(r + 1) * w * 4]]
                left, right = w, -1
                for r in rows:
                    a, b = now[r * w * 4:(r + 1) * w * 4], last[r * w * 4:(r + 1) * w * 4]
                    columns = [c for c in range(w) if a[c * 4:c * 4 + 4] != b[c * 4:c * 4 + 4]]
                    left, right = min(left, columns[0]), max(right, columns[-1])
                out.append((moment, (x + left, y + rows[0], right - left + 1, rows[-1] - rows[0] + 1)))
            last = now
        return out

    def keep(self, moment, path):
        """Saves the picture kept at `moment` (of the watched region alone)."""
        for taken, kept in self.frames:
            if taken == moment:
                write_png(self.box[2], self.box[3], self._raw(kept), path)
                return path
        return None


def _shown_windows(d, root):
    """The screen's shown top-level windows, lowest first: (place, title)."""
    from Xlib import X, error
    net_name, utf8 = d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING")
    out = []
    for window in root.query_tree().children:
        try:
            if window.get_attributes().map_state != X.IsViewable:
                continue
            geo = window.get_geometry()
            name = window.get_full_property(net_name, utf8)
            title = name.value.decode("utf-8", "replace") if name else (window.get_wm_name() or "")
        except error.XError:
            continue
        out.append(((geo.x, geo.y, geo.width, geo.height), str(title)))
    return out


def _box_bytes(raw, region, box):
    """The raw pixels of `box` (screen coordinates) out of a picture of
    `region`, row after row."""
    rx, ry, rw, _ = region
    x, y, w, h = box
    out = []
    for row in range(y - ry, y - ry + h):
        start = (row * rw + x - rx) * 4
        out.append(raw[start:start + w * 4])
    return b"".join(out)


def inside(box, place):
    return place[0] <= box[0] and place[1] <= box[1] and \
        box[0] + box[2] <= place[0] + place[2] and box[1] + box[3] <= place[1] + place[3]


def _overlap(box, place):
    return box[0] < place[0] + place[2] and place[0] < box[0] + box[2] and \
        box[1] < place[1] + place[3] and place[1] < box[1] + box[3]


def _regex(text):
    out = []
    for ch in text:
        out.append("\\" + ch if ch in ".^$*+?()[]{}|\\" else ch)
    return "".join(out)


def write_screen_png(display, path):
    """The whole screen as a PNG, from the X server's own picture of it."""
    Picture(display).save(path)


def write_png(w, h, raw, path):
    """Raw 32-bit pixels (blue, green, red, unused) as a PNG."""
    rgb = bytearray(w * h * 3)
    rgb[0::3] = raw[2::4]
    rgb[1::3] = raw[1::4]
    rgb[2::3] = raw[0::4]
    stride = w * 3
    rows = b"".join(b"\x00" + bytes(rgb[y * stride:(y + 1) * stride]) for y in range(h))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b"")
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(png)
    os.replace(tmp, path)
