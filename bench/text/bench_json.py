# json.loads and json.dumps of the 10 MB document, each the best of three
# runs after one untimed run, as json.apl times 7159⌶ and 7160⌶.
import json, sys, time
t = open(sys.argv[1] + "/doc.json").read()
x = json.loads(t); y = json.dumps(x, separators=(",", ":"))
r = []; w = []
for _ in range(3):
    x = None
    s = time.perf_counter(); x = json.loads(t); r.append(time.perf_counter() - s)
    y = None
    s = time.perf_counter(); y = json.dumps(x, separators=(",", ":")); w.append(time.perf_counter() - s)
print(f"json_read {min(r)*1000:.0f}")
print(f"json_write {min(w)*1000:.0f}")
