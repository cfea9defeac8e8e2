; Divides by zero.
org 100h
  xor bl, bl
  mov ax, 1
  div bl
  int 20h
