# Writes the benchmark inputs into the folder given: doc.json (about 10 MB
# of objects, strings and numbers) and lines.txt (about 100 MB in 1.5
# million lines of words and key=number pairs).
import json, random, sys, os
d = sys.argv[1]
random.seed(7)
words = ["alpha", "beta", "gamma", "delta", "value", "omega", "sigma", "kappa", "theta", "lambda"]
items = []
size = 0
i = 0
while size < 10_000_000:
    o = {"id": i, "name": " ".join(random.choice(words) for _ in range(3)),
         "score": random.random() * 1000, "count": random.randint(-10**6, 10**6),
         "tags": [random.choice(words) for _ in range(4)], "ok": random.random() < 0.5,
         "ratio": [random.random() for _ in range(3)], "note": None}
    items.append(o)
    size += len(json.dumps(o)) + 1
    i += 1
with open(os.path.join(d, "doc.json"), "w") as f:
    json.dump({"items": items, "total": i}, f)
with open(os.path.join(d, "lines.txt"), "w") as f:
    for k in range(1_500_000):
        parts = [random.choice(words) for _ in range(5)]
        parts.insert(random.randint(0, 5), "key%d=%d" % (k % 97, random.randint(0, 99999)))
        line = " ".join(parts)
        f.write((line + " " + "x" * max(0, 66 - len(line)))[:66] + "\n")
