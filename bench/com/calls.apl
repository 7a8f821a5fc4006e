⍝ 1e5 calls of the test server's Add, an Int32 in and an Int32 out.
'C'⎕WC'OLEClient' ('ClassName' 'TavrelTest.Automation')
⎕FX 'r←calls n;i' 'r←0 ⋄ i←0' ':While i<n' 'r←r+⊃C.Add i ⋄ i←i+1' ':EndWhile'
t←⎕AI[3] ⋄ r←calls 100000 ⋄ t←⎕AI[3]-t
⎕←'com' ⋄ ⎕←r ⋄ ⎕←t
)OFF
