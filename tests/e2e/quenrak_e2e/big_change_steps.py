"""The mail list when much changes at once, and links under the service's
public suffix: a sync that brings 150 mails, five of them replies that lift
older conversations above the one being read, leaves that conversation
selected and in the reading pane; with the service's web mail under
"com.cn", a link to the service's own domain opens at once and a link to
another name under "com.cn" asks first."""
import json
import os
import select
import signal
import socket
import struct
import threading
import time
import urllib.parse
import urllib.request

import pyatspi

from . import screen as S
from .world import DEMO

PROJECTS_ID = "21"
ARRIVING = 150
REPLIES = 5
# The service's web mail under a suffix of two labels; the program reaches it
# on loopback through a proxy of the driver's that knows that one name, so
# that the machine's name resolution stays as it is and no lookup of it
# leaves the machine.
SUFFIX_HOST = "mail.quenrak.com.cn"
SUFFIX_SUBJECT = "Links under com.cn"
OWN_DOMAIN_LINK = "https://www.quenrak.com.cn/help"
OTHER_DOMAIN_LINK = "https://deals.com.cn/offer"
SUFFIX_BODY = (f'<p>Our <a href="{OWN_DOMAIN_LINK}">help pages</a> and '
               f'<a href="{OTHER_DOMAIN_LINK}">a deal from a shop</a>.</p>')


class BigChangeAndSuffixSteps:
    def big_change_steps(self):
        return [
            ("a sync that brings 150 new mails while a conversation is open keeps the selection and the reading pane",
             self.sync_keeps_reading),
            ("with the service under com.cn, a link to its own domain opens and one to another name under com.cn "
             "asks", self.suffix_link_asks),
        ]

    def deliver_mails(self, folder, count, **more):
        query = urllib.parse.urlencode({"account": DEMO, "folder": folder, "count": count, **more})
        with urllib.request.urlopen(f"{self.world.service_url}/api/_test/deliver_mails?{query}", timeout=30) as r:
            return json.loads(r.read())

    def read_bodies(self, win):
        return [t for t in (_document_text(d) for d in self.reading_documents(win)) if t]

    # ---- the steps
    def sync_keeps_reading(self):
        self.need("the inbox lists its conversations")
        win = self.home()
        self.select_folder("Projects")
        listing = self.screen.wait(lambda: (lambda m: m if len(self.rows(m)) > REPLIES + 1 else None)(
            self.mail_list(win)), 20)
        self.check(listing, "Projects lists too few conversations for five of them to move above the first")
        name = S.name_of(self.rows(listing)[0])
        subject = self.row_subject(name, self.known_subjects())
        self.choose_row(win, subject)
        before = self.screen.wait(lambda: self.read_bodies(win), 30)
        self.check(before, f"the reading pane shows nothing of \"{subject}\"")
        time.sleep(1)

        answer = self.deliver_mails(PROJECTS_ID, ARRIVING, replies=REPLIES)
        self.check(answer.get("filed") == ARRIVING and len(answer.get("replied", [])) == REPLIES,
                   f"the service filed {answer}")
        newest = f"Delivered {ARRIVING - 1}"
        oldest = f"Delivered {REPLIES}"

        def arrived():
            rows = self.rows(self.mail_list(win), limit=ARRIVING + 60)
            names = [S.name_of(r) for r in rows]
            top = names[:REPLIES + 2]
            return rows if any(newest in n for n in top) and any(oldest in n for n in names) else None

        # The service's notice of the change starts the sync; while the push
        # stream is not open (just after a sign-in) Refresh does.
        rows = None
        for _ in range(6):
            rows = self.screen.wait(arrived, 15)
            if rows:
                break
            refresh = self.screen.find(win, "button", "Refresh")
            if refresh is not None and S.has_state(refresh, pyatspi.STATE_ENABLED):
                self.screen.press(refresh)
        self.check(rows, "the 150 mails delivered to Projects did not all reach the list within 90 s")
        time.sleep(1.5)
        self.picture("sync-kept-reading")
        names = [S.name_of(r) for r in rows]
        selected = [i for i, r in enumerate(rows) if S.has_state(r, pyatspi.STATE_SELECTED)]
        self.check([names[i] for i in selected] == [name],
                   f"after the sync the list selects {[names[i] for i in selected]}, not \"{name}\"")
        # Above it now: the new conversations and the five that got a reply.
        lifted = [n for n in names[:selected[0]] if "Delivered " not in n]
        self.check(len(lifted) == REPLIES, f"above the conversation read the list shows {lifted} besides the new ones")
        after = self.read_bodies(win)
        self.check(after == before, f"after the sync the reading pane shows {after[:3]}, not {before[:3]}")

    def suffix_link_asks(self):
        self.need("the inbox lists its conversations")
        self.deliver_mails(PROJECTS_ID, 1, subject=SUFFIX_SUBJECT, html=SUFFIX_BODY)
        settings = self.suffix_settings()
        names = LoopbackNames({SUFFIX_HOST})
        self.world.kill_program(signal.SIGTERM)
        try:
            self.world.start_program(settings=settings, more_env=names.program_env())
            win = self.main_window(60)
            self.select_folder("Projects")
            self.choose_row(win, SUFFIX_SUBJECT)
            link = lambda text: self.reading_link(win, text)
            self.check(self.screen.wait(lambda: link("help pages"), 30), "the mail shows no link to the help pages")
            time.sleep(1)
            opened = self.open_link(lambda: link("help pages"),
                                    lambda: OWN_DOMAIN_LINK in self.world.opened_urls() or self.question())
            asked = self.question()
            if asked:
                self.screen.press(asked[1])
            self.check(not asked, "the link to the service's own domain asked before opening")
            self.check(opened and OWN_DOMAIN_LINK in self.world.opened_urls(),
                       f"the link to the service's own domain did not open: {self.world.opened_urls()}")
            self.open_link(lambda: link("a deal"),
                           lambda: self.question() or OTHER_DOMAIN_LINK in self.world.opened_urls())
            asked = self.question()
            self.check(asked, "the link to another name under com.cn opened without asking")
            self.picture("suffix-link-question")
            self.screen.press(asked[1])
            self.check(self.screen.wait(lambda: not self.question(), 10), "Stop left the question open")
            self.check(OTHER_DOMAIN_LINK not in self.world.opened_urls(),
                       "Stop on the question opened the link all the same")
            if names.refused:
                self.log(f"  the proxy refused {sorted(names.refused)}")
        finally:
            self.world.kill_program(signal.SIGTERM)
            names.close()
            self.world.start_program()
            self.main_window(60)

    def suffix_settings(self):
        """The program's settings with the web mail at SUFFIX_HOST, on the
        service's port."""
        with open(self.world.settings) as f:
            settings = json.load(f)
        rpc = settings["rpc"]
        urls = rpc["environments"][rpc["environment"]]["urls"]
        webmail = urllib.parse.urlsplit(urls["webmail"])
        urls["webmail"] = webmail._replace(netloc=f"{SUFFIX_HOST}:{webmail.port}").geturl()
        path = os.path.join(self.world.work, "settings-com-cn.json")
        with open(path, "w") as f:
            json.dump(settings, f, indent=2)
        return path


class LoopbackNames:
    """A SOCKS5 proxy on loopback that connects the names it is given to
    127.0.0.1 and refuses every other, noting it. The program's transfers
    reach it through the proxy variables, with names resolved by the
    proxy, so the machine's resolver is never asked; loopback addresses go
    direct."""

    def __init__(self, names):
        self.names = set(names)
        self.refused = set()
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        self.closed = False
        threading.Thread(target=self._accept, daemon=True).start()

    def program_env(self):
        proxy = f"socks5h://127.0.0.1:{self.port}"
        direct = "127.0.0.1,localhost,::1"
        return {"http_proxy": proxy, "https_proxy": proxy, "HTTPS_PROXY": proxy, "all_proxy": proxy,
                "ALL_PROXY": proxy, "no_proxy": direct, "NO_PROXY": direct}

    def close(self):
        self.closed = True
        self.listener.close()

    def _accept(self):
        while not self.closed:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(client,), daemon=True).start()

    def _serve(self, client):
        upstream = None
        try:
            client.settimeout(30)
            version, count = _read(client, 2)
            _read(client, count)
            if version != 5:
                return
            client.sendall(b"\x05\x00")  # no authentication
            _, command, _, kind = _read(client, 4)
            if kind == 3:
                host = _read(client, _read(client, 1)[0]).decode("ascii", "replace")
            elif kind == 1:
                host = socket.inet_ntoa(_read(client, 4))
            else:
                host = socket.inet_ntop(socket.AF_INET6, _read(client, 16))
            port = struct.unpack("!H", _read(client, 2))[0]
            if command != 1 or host.lower() not in self.names:
                self.refused.add(f"{host}:{port}")
                client.sendall(b"\x05\x02\x00\x01" + bytes(6))  # not allowed
                return
            upstream = socket.create_connection(("127.0.0.1", port), timeout=30)
            client.sendall(b"\x05\x00\x00\x01" + socket.inet_aton("127.0.0.1") + struct.pack("!H", port))
            client.settimeout(None)
            upstream.settimeout(None)
            _pipe(client, upstream)
        except (OSError, ValueError):
            pass
        finally:
            client.close()
            if upstream:
                upstream.close()


def _read(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise ValueError("the peer closed")
        data += chunk
    return data


def _pipe(a, b):
    """Copies both ways until either side closes."""
    peers = {a: b, b: a}
    while True:
        ready, _, _ = select.select(list(peers), [], [], 300)
        if not ready:
            return
        for sock in ready:
            data = sock.recv(65536)
            if not data:
                return
            peers[sock].sendall(data)


def _document_text(node):
    from .story import document_text
    return document_text(node)
