⍝ 7159⌶ and 7160⌶ of the 10 MB document, each the best of three runs; the
⍝ text is read first and the previous result released, both untimed.
⍝ @DIR@ is put in by text_bench.sh.
t←⊃⎕NGET '@DIR@/doc.json'
best←{⌊/⍵}
r←⍬ ⋄ w←⍬
x←7159⌶t ⋄ y←7160⌶x
x←0 ⋄ s←⎕AI[3] ⋄ x←7159⌶t ⋄ r,←⎕AI[3]-s
y←0 ⋄ s←⎕AI[3] ⋄ y←7160⌶x ⋄ w,←⎕AI[3]-s
x←0 ⋄ s←⎕AI[3] ⋄ x←7159⌶t ⋄ r,←⎕AI[3]-s
y←0 ⋄ s←⎕AI[3] ⋄ y←7160⌶x ⋄ w,←⎕AI[3]-s
x←0 ⋄ s←⎕AI[3] ⋄ x←7159⌶t ⋄ r,←⎕AI[3]-s
y←0 ⋄ s←⎕AI[3] ⋄ y←7160⌶x ⋄ w,←⎕AI[3]-s
⎕←'json_read' (best r)
⎕←'json_write' (best w)
