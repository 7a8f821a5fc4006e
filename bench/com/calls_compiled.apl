⍝ The same loop compiled (2(400⌶)): the call site calls Add at once.
'C'⎕WC'OLEClient' ('ClassName' 'TavrelTest.Automation')
⎕FX 'r←calls n;i' 'r←0 ⋄ i←0' ':While i<n' 'r←r+⊃C.Add i ⋄ i←i+1' ':EndWhile'
{}2(400⌶)'calls'
t←⎕AI[3] ⋄ r←calls 100000 ⋄ t←⎕AI[3]-t
⎕←'com compiled' ⋄ ⎕←r ⋄ ⎕←t
)OFF
