; Jumps into adapter memory, where there is no code.
org 100h
  jmp 0D000h:0000h
