"""Edit and trace windows and dialogs on the client: an edit/fix round trip,
a traced line stepped and continued, a question answered on the client,
completion and value tips. Usage: nivo_windows_test.py path/to/tavrel"""
import os
import subprocess
import sys
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from nivo_peer import Peer, free_port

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
                            stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT, env=env)
    started.append(proc)
    peer = Peer(port, proc)
    peer.send("Identify")
    peer.until("UpdateDisplayName")
    peer.port = port
    return peer, proc


def run_line(peer, text, keep=None):
    """The session output of a line, up to the ready prompt after it."""
    peer.send("Execute", {"text": text, "trace": 0})
    return output_until_ready(peer, keep)


def output_until_ready(peer, keep=None):
    out = []
    busy = False
    while True:
        m = peer.receive()
        if m[0] == "AppendSessionOutput":
            out.append(m[1]["result"])
        elif m[0] == "SetPromptType":
            busy |= m[1]["type"] == 0
            if m[1]["type"] == 1 and busy:
                return "".join(out)
        elif keep is not None:
            keep.append(m)


def settle(peer):
    """Everything the interpreter sends before it answers a sentinel request."""
    peer.send("CanSessionAcceptInput")
    seen = []
    peer.until("CanAcceptInput", seen)
    return seen


def names(messages):
    return [m[0] for m in messages]


def finish(peer, proc):
    peer.send("Exit", {"code": 0})
    peer.until("Disconnect")
    check("exit", proc.wait(60), 0)


def edit_fix():
    peer, proc = start()
    peer.send("FixFunction", {"Name": "foo", "Text": ["r←foo x", "r←x+1"]})
    peer.send("Edit", {"text": "foo", "pos": 1, "win": 0})
    opened = peer.until("OpenWindow")[1]
    check("open members", list(opened), ["text", "name", "token", "currentRow", "debugger", "entityType", "tid",
                                         "offset", "size", "tname", "readOnly", "stop"])
    check("open text", (opened["text"], opened["name"], opened["debugger"], opened["stop"]),
          ([" r←foo x", " r←x+1"], "foo", 0, []))
    win = opened["token"]
    check("token", win > 0, True)

    # the window's text is fixed with a stop; the function runs the new text
    peer.send("SaveChanges", {"win": win, "text": ["r←foo x", "r←x×2"], "stop": [1]})
    check("saved", peer.until("ReplySaveChanges"), ["ReplySaveChanges", {"win": win, "err": 0}])
    check("after save", run_line(peer, "⎕STOP 'foo'\n"), "1\n      ")
    run_line(peer, "⍬ ⎕STOP 'foo'\n")
    check("new text runs", run_line(peer, "foo 3\n"), "6\n      ")

    # the layout lists the window again; stops set from the client show there
    peer.send("SetLineAttributes", {"win": win, "stop": [0, 1]})
    peer.send("GetWindowLayout")
    check("layout stops", peer.until("OpenWindow")[1]["stop"], [0, 1])
    peer.send("SetLineAttributes", {"win": win})  # no stop: nothing changes
    peer.send("GetWindowLayout")
    check("stops kept", peer.until("OpenWindow")[1]["stop"], [0, 1])
    peer.send("SetLineAttributes", {"win": win, "stop": []})

    # a text that does not fix is refused and the window stays
    peer.send("FixAndClose", {"win": win, "text": ["r←foo x", "r←'abc"]})
    check("bad fix", peer.until("ReplySaveChanges"), ["ReplySaveChanges", {"win": win, "err": 1}])
    check("still open", names(settle(peer)), [])
    check("old text runs", run_line(peer, "foo 3\n"), "6\n      ")

    # fixed and closed; a second close names no window and is ignored
    peer.send("FixAndClose", {"win": win, "text": ["r←foo x", "r←x-1"]})
    seen = []
    peer.until("CloseWindow", seen)
    check("fixed and closed", names(seen), ["ReplySaveChanges"])
    check("fix ok", seen[0][1]["err"], 0)
    for command in ["CloseWindow", "FixAndClose", "SetLineAttributes", "Continue"]:
        peer.send(command, {"win": win, "text": ["x"], "stop": [0]})
    check("no window", names(settle(peer)), [])
    check("closed text runs", run_line(peer, "foo 3\n"), "2\n      ")

    # ⎕WSID changes reach the client
    seen = []
    run_line(peer, "⎕WSID←'mine'\n", seen)
    check("display name", [m for m in seen if m[0] == "UpdateDisplayName"], [["UpdateDisplayName", {"displayName": "mine.tws"}]])
    finish(peer, proc)


def trace_step():
    peer, proc = start()
    peer.send("FixFunction", {"Name": "f", "Text": ["r←f x;a", "a←x+1", "r←a×2"]})
    peer.send("Execute", {"text": "f 3\n", "trace": 1})
    seen = []
    output_until_ready(peer, seen)
    opened = [m[1] for m in seen if m[0] == "OpenWindow"]
    check("trace window", [(o["name"], o["debugger"], o["readOnly"]) for o in opened], [("f", 1, 1)])
    win = opened[0]["token"]
    check("first line", [m[1] for m in seen if m[0] == "SetHighlightLine"], [{"win": win, "line": 1}])

    # one line runs: the highlight moves on
    peer.send("RunCurrentLine", {"win": win})
    seen = []
    output_until_ready(peer, seen)
    check("stepped", [m[1] for m in seen if m[0] == "SetHighlightLine"], [{"win": win, "line": 2}])
    peer.send("GetSIStack")
    check("stack", peer.until("ReplyGetSIStack")[1]["stack"], ["#.f[2]* r←a×2"])

    # back a line and on again without running them
    peer.send("TraceBackward", {"win": win})
    check("backward", peer.until("SetHighlightLine")[1], {"win": win, "line": 1})
    peer.send("TraceForward", {"win": win})
    check("forward", peer.until("SetHighlightLine")[1], {"win": win, "line": 2})

    # the rest runs: the result shows and the window goes
    peer.send("Continue", {"win": win})
    seen = []
    check("continued", output_until_ready(peer, seen), "8\n      ")
    check("window closed", [m[1] for m in seen if m[0] == "CloseWindow"], [{"win": win}])

    # a cutback leaves the function: nothing stays suspended
    peer.send("Execute", {"text": "f 5\n", "trace": 1})
    seen = []
    output_until_ready(peer, seen)
    win = [m[1] for m in seen if m[0] == "OpenWindow"][0]["token"]
    peer.send("Cutback", {"win": win})
    check("cut back", peer.until("CloseWindow")[1], {"win": win})
    peer.send("GetSIStack")
    check("empty stack", peer.until("ReplyGetSIStack")[1]["stack"], [])
    finish(peer, proc)


def dialog():
    peer, proc = start("confirm_abort=1")
    run_line(peer, "v←'abc'\n")
    peer.send("Edit", {"text": "v", "pos": 0, "win": 0})
    win = peer.until("OpenWindow")[1]["token"]
    # the value changes under the window: it shows the new one, changed
    seen = []
    run_line(peer, "v←'de'\n", seen)
    check("reloaded", [(m[0], m[1]["text"], m[1]["readOnly"]) for m in seen if m[0] == "UpdateWindow"],
          [("UpdateWindow", ["de"], 0)])

    # closing asks on the client whether to save: Cancel keeps the window
    peer.send("CloseWindow", {"win": win})
    question = peer.until("OptionsDialog")[1]
    check("question", (list(question), question["options"]), (["token", "options", "title", "text"], ["Yes", "No", "Cancel"]))
    token = question["token"]
    # replies for another dialog are dropped and the wait goes on
    peer.send("ReplyOptionsDialog", {"index": 1, "token": token + 1})
    peer.send("ReplyOptionsDialog", {"token": token, "index": 2})
    check("cancelled", names(settle(peer)), [])

    # asked again (a new token); No closes without saving
    peer.send("CloseWindow", {"win": win})
    question = peer.until("OptionsDialog")[1]
    check("new token", question["token"], token + 1)
    peer.send_raw('["ReplyOptionsDialog",{"token": %d, "index":1}]' % question["token"])
    check("closed", peer.until("CloseWindow")[1], {"win": win})
    check("value kept", run_line(peer, "v\n"), "de\n      ")

    # the client leaving ends the wait: the default answer is taken
    peer.send("Edit", {"text": "v", "pos": 0, "win": 0})
    win = peer.until("OpenWindow")[1]["token"]
    run_line(peer, "v←'fgh'\n")
    peer.send("CloseWindow", {"win": win})
    peer.until("OptionsDialog")
    peer.close()
    # until the library has seen the close, a new client is turned away as a second one
    for attempt in range(1000):
        try:
            peer = Peer(peer.port, proc)
            break
        except EOFError:
            continue
    peer.send("CanSessionAcceptInput")
    check("after detach", peer.until("CanAcceptInput")[1], {"canAcceptInput": 1})
    finish(peer, proc)


def requests():
    peer, proc = start()
    run_line(peer, "alpha←1 ⋄ alpine←2 ⋄ beta←'text'\n")
    cases = [
        ({"line": "al", "pos": 2, "win": 0}, {"token": 0, "skip": 2, "options": ["alpha", "alpine"]}),
        ({"line": "x←alp", "pos": 5, "win": 0, "token": 9}, {"token": 9, "skip": 3, "options": ["alpha", "alpine"]}),
        ({"line": "zz", "pos": 2, "win": 0}, {"token": 0, "skip": 2, "options": []}),
    ]
    for args, reply in cases:
        peer.send("GetAutocomplete", args)
        got = peer.until("ReplyGetAutocomplete")[1]
        check("complete %r" % args, (got["token"], got["skip"], [o for o in got["options"] if o.startswith("al")] if
                                     reply["options"] else got["options"]), (reply["token"], reply["skip"], reply["options"]))
    peer.send("GetAutocomplete", {"line": "al", "pos": 2, "win": 777})
    peer.send("GetAutocomplete", {"line": "al", "win": 0})
    check("no reply", names(settle(peer)), [])

    tips = [
        ({"win": 0, "line": "1+beta", "pos": 3, "token": 4}, {"token": 4, "tip": ["text"], "class": 2, "startCol": 2,
                                                              "endCol": 6}),
        ({"win": 0, "line": "beta,beta", "pos": 7, "token": 5, "maxWidth": 2},
         {"token": 5, "tip": ["te"], "class": 2, "startCol": 5, "endCol": 9}),
        ({"win": 0, "line": "beta", "pos": 1, "token": 6, "maxHeight": 0},
         {"token": 6, "tip": [], "class": 2, "startCol": 0, "endCol": 4}),
    ]
    for args, reply in tips:
        peer.send("GetValueTip", args)
        check("tip %r" % args, peer.until("ValueTip"), ["ValueTip", reply])
    for args in [{"win": 0, "line": "nothere", "pos": 1, "token": 1}, {"win": 0, "line": "beta", "pos": 1},
                 {"win": 99, "line": "beta", "pos": 1, "token": 1}, {"win": 0, "line": "1+2", "pos": 1, "token": 1}]:
        peer.send("GetValueTip", args)
    check("no tips", names(settle(peer)), [])
    finish(peer, proc)


def edit_limit():
    peer, proc = start("NIVO_EDITLINELIMIT=2")
    peer.send("FixFunction", {"Name": "big", "Text": ["big", "1", "2"]})
    peer.send("FixFunction", {"Name": "small", "Text": ["small", "1"]})
    peer.send("Edit", {"text": "big", "pos": 0, "win": 0})
    check("too large", [(m[0], list(m[1]), m[1]["message"]) for m in settle(peer)],
          [("NotificationMessage", ["message", "token"], "Object too large to edit")])
    peer.send("GetWindowLayout")
    check("not kept", names(settle(peer)), [])
    peer.send("Edit", {"text": "small", "pos": 0, "win": 0})
    check("within the limit", names(settle(peer)), ["OpenWindow"])
    finish(peer, proc)


def namespaces():
    """A window's requests read names where its text stands: an editor on
    ns.foo and a trace window of ns.foo while the session is in #."""
    peer, proc = start()
    run_line(peer, "'ns'⎕NS'' ⋄ ns.shared←42 ⋄ ns.nsonly←1 ⋄ shared←'root' ⋄ rootonly←2\n")
    run_line(peer, "0⍴ns.⎕FX 'r←foo x' 'r←x+shared'\n")
    peer.send("Edit", {"text": "ns.foo", "pos": 0, "win": 0})
    opened = peer.until("OpenWindow")[1]
    check("ns editor", opened["name"], "ns.foo")
    win = opened["token"]
    for line, want in [("r←nso", ["nsonly"]), ("r←roo", [])]:
        peer.send("GetAutocomplete", {"line": line, "pos": len(line), "win": win, "token": 3})
        got = peer.until("ReplyGetAutocomplete")[1]
        check("window completes %r" % line, [o for o in got["options"] if o.endswith("only")], want)
    peer.send("GetAutocomplete", {"line": "r←roo", "pos": 5, "win": 0, "token": 3})
    check("session completes", peer.until("ReplyGetAutocomplete")[1]["options"], ["rootonly"])
    for w, tip in [(win, ["42"]), (0, ["root"])]:
        peer.send("GetValueTip", {"win": w, "line": "r←x+shared", "pos": 6, "token": 7})
        got = peer.until("ValueTip")[1]
        check("tip in %d" % w, (got["tip"], got["startCol"], got["endCol"]), (tip, 4, 10))
    # Edit from the window opens the namespace's name, a new one there too
    peer.send("Edit", {"text": "shared", "pos": 0, "win": win})
    opened = peer.until("OpenWindow")[1]
    check("edit from window", (opened["name"], opened["text"]), ("ns.shared", ["42"]))
    peer.send("CloseWindow", {"win": opened["token"]})
    peer.until("CloseWindow")
    peer.send("CloseWindow", {"win": win})
    peer.until("CloseWindow")

    # a trace window stands in its function's namespace, wherever the session is
    peer.send("Execute", {"text": "ns.foo 1\n", "trace": 1})
    seen = []
    output_until_ready(peer, seen)
    tracer = [m[1] for m in seen if m[0] == "OpenWindow"][0]["token"]
    seen = []
    run_line(peer, "⎕CS #\n", seen)
    check("tracer kept", [m for m in seen if m[0] == "UpdateWindow"], [])
    peer.send("GetValueTip", {"win": tracer, "line": "r←x+shared", "pos": 6, "token": 8})
    check("tracer tip", peer.until("ValueTip")[1]["tip"], ["42"])
    peer.send("GetAutocomplete", {"line": "nso", "pos": 3, "win": tracer})
    check("tracer completes", [o for o in peer.until("ReplyGetAutocomplete")[1]["options"] if o.endswith("only")],
          ["nsonly"])
    peer.send("Edit", {"text": "nsonly", "pos": 0, "win": tracer})
    check("edit from tracer", peer.until("OpenWindow")[1]["name"], "ns.nsonly")
    # from a namespace beside it no dotted name reaches the tracer's: Edit opens
    # nothing rather than a name of the wrong namespace; its tip still reads there
    run_line(peer, "'other'⎕NS'' ⋄ ⎕CS other ⋄ nsonly←'wrong'\n")
    peer.send("Edit", {"text": "shared", "pos": 0, "win": tracer})
    check("beside it", names(settle(peer)), [])
    peer.send("GetValueTip", {"win": tracer, "line": "shared", "pos": 1, "token": 9})
    check("tip beside it", peer.until("ValueTip")[1]["tip"], ["42"])
    finish(peer, proc)


def set_thread():
    """SetThread to a thread there is: no reply, and from the next prompt on
    the session is that thread's (FocusThread, ⎕TID and its stack say so)."""
    peer, proc = start()
    run_line(peer, "0⍴⎕FX 'g x' '⎕DL x' '÷0'\n")
    seen = []
    run_line(peer, "g&0\n", seen)
    check("stopped thread", [m[1]["tid"] for m in seen if m[0] == "FocusThread"], [1])
    for tid in [0, 1]:
        peer.send("SetThread", {"tid": tid})
        check("no reply for %d" % tid, names(settle(peer)), [])
        seen = []
        run_line(peer, "⍬\n", seen)
        check("focus on %d" % tid, [m[1]["tid"] for m in seen if m[0] == "FocusThread"], [tid])
        check("⎕TID in %d" % tid, run_line(peer, "⎕TID\n"), "%d\n      " % tid)
    peer.send("GetSIStack")
    check("its stack", peer.until("ReplyGetSIStack")[1], {"stack": ["#.g[2]* ÷0"], "tid": 1})
    finish(peer, proc)


started = []


def run_all():
    for part in [edit_fix, trace_step, dialog, requests, edit_limit, namespaces, set_thread]:
        try:
            part()
        except Exception as e:  # a part that hangs or breaks leaves the others to run
            failures.append("%s: %r at line %d" % (part.__name__, e, traceback.extract_tb(e.__traceback__)[1].lineno))
    # an interpreter a broken part left waiting is not left behind
    for proc in started:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


run_all()
if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
