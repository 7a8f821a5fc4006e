"""A headless interpreter driven over the protocol: the handshake and its
refusals, a session round trip, errors, interrupts and the end of the
session. Usage: nivo_session_test.py path/to/tavrel"""
import os
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from nivo_peer import Peer, free_port, GREETING

BIN = sys.argv[1]
failures = []


def check(what, got, want):
    if got != want:
        failures.append("%s: got %r, want %r" % (what, got, want))


def start(*settings):
    port = free_port()
    env = dict(os.environ)
    env.pop("NIVO_INIT", None)
    proc = subprocess.Popen([BIN, "NIVO_INIT=SERVE:%d" % port] + list(settings), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    return port, proc



def interrupt(peer):
    """The error one strong interrupt gives the running line: one sent as soon
    as the prompt turns busy must not be lost."""
    peer.send("StrongInterrupt")
    return peer.until("HadError")[1]["error"]


def run_line(peer, text, lines=1):
    """The session output of the lines, up to the ready prompt after the last."""
    peer.send("Execute", {"text": text, "trace": 0})
    out = []
    while True:
        m = peer.receive()
        if m[0] == "AppendSessionOutput":
            out.append(m[1]["result"])
        elif m[0] == "SetPromptType" and m[1]["type"] == 1 and out:
            lines -= 1
            if lines == 0:
                return "".join(out)


def session():
    port, proc = start()
    peer = Peer(port, proc)
    check("greeting", peer.greeting, GREETING)

    peer.send("Identify")
    ident = peer.until("Identify")
    check("Identify members", list(ident[1]), ["Port", "IPAddress", "Vendor", "Language", "version", "Machine", "arch",
                                               "Project", "Process", "User", "pid", "token", "date", "platform"])
    check("platform", ident[1]["platform"], "Linux-64")
    check("pid", ident[1]["pid"], proc.pid)
    check("display name", peer.receive(), ["UpdateDisplayName", {"displayName": ""}])

    # the whole line reaches the session, however long
    check("1+1", run_line(peer, "1+1\n"), "2\n      ")
    check("long line", run_line(peer, "⍴'" + "x" * 5000 + "'\n"), "5000\n      ")
    check("two lines", run_line(peer, "a←3\r\n2×a\n", 2), "      6\n      ")

    # an error is reported in the session and noted to the client
    peer.send("Execute", {"text": "÷0\n", "trace": 0})
    seen = []
    had = peer.until("HadError", seen)
    check("HadError", had[1]["error"], 11)
    check("error text", "".join(m[1]["result"] for m in seen if m[0] == "AppendSessionOutput").startswith("DOMAIN ERROR"),
          True)
    peer.until("SetPromptType")

    cases = [
        ('["Foo",{}]', ["UnknownCommand", {"name": "Foo"}]),
        ('["identify",{}]', ["UnknownCommand", {"name": "identify"}]),
        ('["_unknown",{}]', ["UnknownCommand", {"name": "_unknown"}]),
        ('{"Execute":1}', ["InvalidSyntax", {}]),
        ('["Execute"]', ["InvalidSyntax", {}]),
        (b'["Execute",{"text":"\xff"}]', ["InvalidSyntax", {}]),
        ('["SetPW",{"pw":5}]', ["InternalError", {"error": 11, "dmx": 0, "message": "SetPW"}]),
        ('["SetThread",{"tid":77}]', ["SetThread", {"retn": "Could not swith to thread.", "tid": 77}]),
        ('["CanSessionAcceptInput",{}]', ["CanAcceptInput", {"canAcceptInput": 1}]),
    ]
    for text, reply in cases:
        # the rows that are ignored answer nothing: each case follows one
        peer.send_raw('["GetLanguageFlags",{}]')
        peer.send_raw('["MessageBox",{}]')
        peer.send_raw(text)
        check(str(text), peer.receive(), reply)
    check("SetPW 100", run_line(peer, "⎕PW\n") if not peer.send("SetPW", {"pw": 100}) else None, "100\n      ")

    # the workspace tree: the top level, the root's names, a namespace, and
    # ids that name nothing (or a namespace that has gone)
    run_line(peer, "a←1 ⋄ 'ns'⎕NS'' ⋄ ns.b←2 ⋄ f←{⍵}\n")
    peer.send("TreeList", {"nodeId": 0})
    top = peer.until("ReplyTreeList")[1]
    check("top names", (top["names"], top["classes"]), (["#", "⎕SE"], [-1, -1]))
    check("top ids", all(top["nodeIds"]), True)
    lists = []
    for _ in range(2):
        peer.send("TreeList", {"nodeId": top["nodeIds"][0]})
        lists.append(peer.until("ReplyTreeList")[1])
    root = lists[0]
    check("root names", (root["names"], root["classes"]), (["a", "f", "ns"], [2.1, 3.2, 9.1]))
    check("namespace id only", [i != 0 for i in root["nodeIds"]], [False, False, True])
    check("same id twice", lists[1]["nodeIds"], root["nodeIds"])
    ns = root["nodeIds"][2]
    peer.send("TreeList", {"nodeId": ns})
    check("namespace names", peer.until("ReplyTreeList")[1]["names"], ["b"])
    run_line(peer, ")erase ns\n")
    for node in [ns, 99999, 1.5, -1, 2 ** 53]:
        peer.send("TreeList", {"nodeId": node})
        check("invalid %r" % node, peer.until("ReplyTreeList"), ["ReplyTreeList", {"nodeId": node, "err": "invalid nodeId"}])

    # a function fixed from text, run, suspended and listed on the stack
    peer.send("GetSIStack")
    check("empty stack", peer.until("ReplyGetSIStack"), ["ReplyGetSIStack", {"stack": [], "tid": 0}])
    peer.send("FixFunction", {"Name": "foo", "Text": ["r←foo x", "r←÷x"]})
    check("fixed function", run_line(peer, "foo 4\n"), "0.25\n      ")
    run_line(peer, "foo 0\n")
    peer.send("GetSIStack")
    check("suspended stack", peer.until("ReplyGetSIStack")[1]["stack"], ["#.foo[1]* r←÷x"])
    peer.send("FixFunction", {"Name": "bad", "Text": 5})
    check("bad fix", peer.receive(), ["InternalError", {"error": 11, "dmx": 0, "message": "FixFunction"}])
    run_line(peer, ")reset\n")

    # the I-beams see the link while the client is attached
    check("3501 attached", run_line(peer, "3501⌶0\n"), "1\n      ")
    check("3502 text while loaded", run_line(peer, "3502⌶'SERVE:1'\n"), "¯2\n      ")
    check("3502 start while loaded", run_line(peer, "3502⌶1\n"), "¯1\n      ")
    peer.send("Execute", {"text": "'Title'(3500⌶)'<b>hi</b>'\n", "trace": 0})
    check("ShowHTML", peer.until("ShowHTML"), ["ShowHTML", {"title": "Title", "html": "<b>hi</b>"}])
    check("ShowHTML result", peer.until("AppendSessionOutput"), ["AppendSessionOutput", {"result": "0\n"}])
    peer.until("SetPromptType")

    # output without a line end goes in batches of 512 characters
    peer.send("Execute", {"text": "⍞←600⍴'x'\n", "trace": 0})
    batches = []
    while True:
        m = peer.receive()
        if m[0] == "AppendSessionOutput":
            batches.append(m[1]["result"])
        if m[0] == "SetPromptType" and m[1]["type"] == 1:
            break
    check("batches", (len(batches[0]), "".join(batches)), (512, "x" * 600 + "      "))

    # a second client is closed at once while one is attached
    other = socket.create_connection(("127.0.0.1", port))
    other.settimeout(30)
    check("second client closed", other.recv(100), b"")
    other.close()

    # a strong interrupt stops a line that runs for ever
    peer.send("Execute", {"text": "{∇⍵}0\n", "trace": 0})
    while peer.until("SetPromptType")[1]["type"] != 0:  # busy
        pass
    check("interrupt", interrupt(peer), 1003)
    peer.until("SetPromptType")
    check("after interrupt", run_line(peer, "2+2\n"), "4\n      ")

    peer.send("Exit", {"code": 3})
    check("Disconnect", peer.until("Disconnect"), ["Disconnect", {"message": "Tavrel Session has ended"}])
    check("exit code", proc.wait(60), 3)
    check("standard output", proc.stdout.read().decode().count("4\n"), 1)


def refusals():
    # a peer whose greeting differs is dropped; the next one may attach
    port, proc = start()
    bad = Peer(port, proc, greeting=b"HELLO")
    check("bad greeting dropped", bad.closed(), True)
    # another user's connection over loopback is closed before the greeting
    if os.getuid() == 0:
        probe = ("import socket; s = socket.create_connection(('127.0.0.1', %d)); s.settimeout(30); "
                 "print(s.recv(10) == b'')" % port)
        try:
            r = subprocess.run(["/usr/bin/python3", "-c", probe], capture_output=True, timeout=60,
                               preexec_fn=lambda: (os.setgid(65534), os.setuid(65534)))
            check("other user refused", r.stdout.strip(), b"True")
        except OSError:
            pass  # no interpreter that the other user may run here
    good = Peer(port, proc)
    check("after bad greeting", run_line(good, "3+3\n"), "6\n      ")
    good.send("Exit", {"code": 0})
    good.until("Disconnect")
    check("exit 0", proc.wait(60), 0)

    # a token, when set, must come right after the greeting
    port, proc = start("NIVO\\Token=sesame")
    # a peer without one sends its first message in its place
    for token, attached in [('["Identify",{}]', False), ("sesam", False), ("sesamex", False), ("sesame", True)]:
        p = Peer(port, proc, token=token)
        if attached:
            check("right token", run_line(p, "5+5\n"), "10\n      ")
            p.send("Exit", {"code": 4})
            p.until("Disconnect")
        else:
            check("token %r refused" % token, p.closed(), True)
    check("exit 4", proc.wait(60), 4)


def interrupts_without_thread():
    # without the interrupt thread the strong interrupt still stops the line
    port, proc = start("InterruptThread=0")
    peer = Peer(port, proc)
    peer.send("Execute", {"text": "{∇⍵}0\n", "trace": 0})
    # the line has been taken once the prompt turns busy (the ready prompt may come first)
    while peer.until("SetPromptType")[1]["type"] != 0:
        pass
    check("interrupt, no thread", interrupt(peer), 1003)
    peer.send("Exit", {"code": 0})
    peer.until("Disconnect")
    check("exit after interrupt", proc.wait(60), 0)


def startup_failures():
    env = dict(os.environ)
    cases = [(["TAVREL_NIVOLIB=/nonexistent/nivo.so"], 5), (["NIVO_INIT=BOGUS"], 6),
             (["NIVO_INIT=SERVE:10.1.2.3:1"], 6)]
    for extra, code in cases:
        args = [BIN] + (extra if extra[0].startswith("NIVO_INIT") else ["NIVO_INIT=SERVE:%d" % free_port()] + extra)
        r = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, env=env, timeout=60)
        check("start-up %s" % extra, r.returncode, code)


def connect_out():
    """CONNECT mode attaches only to a listener of this user on this machine,
    and only such a peer gets the token."""
    env = dict(os.environ)
    env.pop("NIVO_INIT", None)
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    listener.settimeout(60)
    port = listener.getsockname()[1]
    proc = subprocess.Popen([BIN, "NIVO_INIT=CONNECT:127.0.0.1:%d" % port, "NIVO\\Token=sesame"],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    sock, _ = listener.accept()
    listener.close()
    peer = Peer(port, proc, sock=sock)
    check("connect greeting", peer.greeting, GREETING)
    check("token to this user's listener", peer.read_frame(), b"sesame")
    check("connected line", run_line(peer, "1+1\n"), "2\n      ")
    peer.send("Exit", {"code": 2})
    peer.until("Disconnect")
    check("connect exit", proc.wait(60), 2)

    # another user's listener gets nothing, not even the greeting, and the
    # interpreter ends as for any start that failed
    if os.getuid() == 0:
        script = ("import socket, sys\n"
                  "s = socket.socket(); s.bind(('127.0.0.1', 0)); s.listen(1)\n"
                  "print(s.getsockname()[1], flush=True)\n"
                  "s.settimeout(60); c, _ = s.accept(); c.settimeout(60); got = b''\n"
                  "while True:\n"
                  "    b = c.recv(100)\n"
                  "    if not b: break\n"
                  "    got += b\n"
                  "print(repr(got), flush=True)\n")
        try:
            other = subprocess.Popen(["/usr/bin/python3", "-c", script], stdout=subprocess.PIPE,
                                     preexec_fn=lambda: (os.setgid(65534), os.setuid(65534)))
        except OSError:
            other = None
        if other is not None:
            other_port = int(other.stdout.readline())
            r = subprocess.run([BIN, "NIVO_INIT=CONNECT:127.0.0.1:%d" % other_port, "NIVO\\Token=sesame"],
                               stdin=subprocess.DEVNULL, capture_output=True, env=env, timeout=60)
            check("other user's listener: exit", r.returncode, 6)
            check("other user's listener: report", b"another user" in r.stdout + r.stderr, True)
            check("other user's listener got", other.stdout.readline().strip(), b"b''")
            other.wait(60)

    # 0.0.0.0 connects to this machine: it needs no token (nothing listens there)
    r = subprocess.run([BIN, "NIVO_INIT=CONNECT:0.0.0.0:%d" % free_port()], stdin=subprocess.DEVNULL,
                       capture_output=True, env=env, timeout=60)
    check("connect to 0.0.0.0 without a token", (r.returncode, b"set NIVO\\Token" in r.stdout + r.stderr,
                                                 b"could not connect" in r.stdout + r.stderr), (6, False, True))


OTHER_LISTENER = ("import socket, sys\n"
                  "s = socket.socket(); s.bind((sys.argv[1], 0)); s.listen(1)\n"
                  "print(s.getsockname()[1], flush=True)\n"
                  "s.settimeout(60); c, _ = s.accept(); c.settimeout(60); got = b''\n"
                  "while True:\n"
                  "    b = c.recv(100)\n"
                  "    if not b: break\n"
                  "    got += b\n"
                  "print(repr(got), flush=True)\n")

LOCAL_ADDRESS = "192.0.2.1"  # given to the loopback device of a network namespace of this test's own


def as_other_user():
    os.setgid(65534)
    os.setuid(65534)


def local_address_cases():
    """Run inside a network namespace of its own, where LOCAL_ADDRESS is an
    address of this machine beyond loopback: a peer over it is checked as a
    loopback peer is, and is not said to be beyond this machine."""
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    subprocess.run(["ip", "addr", "add", LOCAL_ADDRESS + "/32", "dev", "lo"], check=True)
    env = dict(os.environ)
    env.pop("NIVO_INIT", None)
    # another user's listener: refused with or without the token, and sent nothing
    for settings in [[], ["NIVO\\Token=sesame"]]:
        other = subprocess.Popen(["/usr/bin/python3", "-c", OTHER_LISTENER, LOCAL_ADDRESS], stdout=subprocess.PIPE,
                                 preexec_fn=as_other_user)
        other_port = int(other.stdout.readline())
        r = subprocess.run([BIN, "NIVO_INIT=CONNECT:%s:%d" % (LOCAL_ADDRESS, other_port)] + settings,
                           stdin=subprocess.DEVNULL, capture_output=True, env=env, timeout=60)
        out = r.stdout + r.stderr
        what = "local address, other user's listener %s" % settings
        check(what, (r.returncode, b"another user" in out, b"beyond this machine" in out), (6, True, False))
        check(what + " got", other.stdout.readline().strip(), b"b''")
        other.wait(60)
    # this user's listener there attaches without a token
    listener = socket.socket()
    listener.bind((LOCAL_ADDRESS, 0))
    listener.listen(1)
    listener.settimeout(60)
    port = listener.getsockname()[1]
    proc = subprocess.Popen([BIN, "NIVO_INIT=CONNECT:%s:%d" % (LOCAL_ADDRESS, port)], stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    sock, _ = listener.accept()
    listener.close()
    peer = Peer(port, proc, sock=sock)
    check("local address, own listener", run_line(peer, "1+2\n"), "3\n      ")
    peer.send("Exit", {"code": 2})
    peer.until("Disconnect")
    check("local address, own listener exit", proc.wait(60), 2)
    # serving every interface: another user coming over that address is
    # closed before the greeting, token or not
    port = free_port()
    proc = subprocess.Popen([BIN, "NIVO_INIT=SERVE:*:%d" % port, "NIVO\\Token=sesame"], stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    probe = ("import socket, time\n"
             "end = time.monotonic() + 60\n"
             "while True:\n"
             "    try:\n"
             "        s = socket.create_connection(('%s', %d)); break\n"
             "    except ConnectionRefusedError:\n"
             "        if time.monotonic() > end: raise\n"
             "        time.sleep(0.1)  # the polling step while the server starts\n"
             "s.settimeout(30); print(s.recv(10) == b'')\n" % (LOCAL_ADDRESS, port))
    r = subprocess.run(["/usr/bin/python3", "-c", probe], capture_output=True, timeout=90, preexec_fn=as_other_user)
    check("serve, other user over a local address", r.stdout.strip(), b"True")
    good = Peer(port, proc, token="sesame")
    check("serve, this user after", run_line(good, "2+2\n"), "4\n      ")
    good.send("Exit", {"code": 0})
    good.until("Disconnect")
    check("serve exit", proc.wait(60), 0)


def local_address():
    # a namespace of its own needs root; the cases run there in a child
    if os.getuid() != 0:
        return
    try:
        r = subprocess.run(["unshare", "-n", sys.executable, os.path.abspath(__file__), BIN, "--local-address"],
                           capture_output=True, timeout=300)
    except OSError:
        return
    if r.returncode == 0 and r.stdout.strip() == b"ok":
        return
    if b"unshare failed" in r.stderr:
        return  # no network namespaces here
    failures.append("local address: %r %r" % (r.stdout, r.stderr[-2000:]))


def serve_every_interface():
    env = dict(os.environ)
    env.pop("NIVO_INIT", None)
    r = subprocess.run([BIN, "NIVO_INIT=SERVE:*:%d" % free_port()], stdin=subprocess.DEVNULL, capture_output=True,
                       env=env, timeout=60)
    check("SERVE:* without a token", (r.returncode, b"set NIVO\\Token" in r.stdout + r.stderr), (6, True))
    # a host named like the loopback address is not it
    r = subprocess.run([BIN, "NIVO_INIT=SERVE:127.example.invalid:%d" % free_port()], stdin=subprocess.DEVNULL,
                       capture_output=True, env=env, timeout=60)
    check("SERVE on a name like 127.x without a token", (r.returncode, b"set NIVO\\Token" in r.stdout + r.stderr),
          (6, True))
    port = free_port()
    proc = subprocess.Popen([BIN, "NIVO_INIT=SERVE:*:%d" % port, "NIVO\\Token=sesame"], stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    # before it passed, a peer may send no more than a greeting or a token takes
    big = Peer(port, proc, greeting=b"N" * 1000)
    check("large first frame dropped", big.closed(), True)
    claim = Peer(port, proc, greeting=b"")
    claim.sock.sendall(b"\x04\x00\x00\x00")
    check("64 MB claimed before the token dropped", claim.closed(), True)
    peer = Peer(port, proc, token="sesame")
    check("SERVE:* line", run_line(peer, "7+7\n"), "14\n      ")
    peer.send("Exit", {"code": 0})
    peer.until("Disconnect")
    check("SERVE:* exit", proc.wait(60), 0)


def stalled_reader():
    """A client that stops reading is cut off; the next one attaches."""
    port = free_port()
    env = dict(os.environ)
    env.pop("NIVO_INIT", None)
    # the session's output also goes to standard output, which nobody reads here
    proc = subprocess.Popen([BIN, "NIVO_INIT=SERVE:%d" % port], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, env=env)
    stalled = Peer(port, proc)
    stalled.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    run_line(stalled, "2+2\n")
    stalled.send("Execute", {"text": "z←{⍞←⍵⍴'x' ⋄ 0}¨1E4⍴1000\n", "trace": 0})
    # others are closed at once while it is attached: retry until it has gone
    end = time.monotonic() + 120
    while True:
        try:
            peer = Peer(port, proc)
            break
        except (EOFError, ConnectionResetError):
            if time.monotonic() > end:
                raise
            time.sleep(0.2)  # the polling step
    # the cut-off line may still be writing to the new client
    peer.send("Execute", {"text": "3×3\n", "trace": 0})
    out = ""
    while not out.endswith("9\n"):
        out += peer.until("AppendSessionOutput")[1]["result"]
    peer.send("Exit", {"code": 0})
    peer.until("Disconnect")
    check("exit after a stalled client", proc.wait(60), 0)
    stalled.close()


if sys.argv[2:] == ["--local-address"]:
    local_address_cases()
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("ok")
    sys.exit(0)

session()
refusals()
connect_out()
serve_every_interface()
stalled_reader()
local_address()
interrupts_without_thread()
startup_failures()
if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
