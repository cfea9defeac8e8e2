; Loops for ever.
org 100h
  jmp $
