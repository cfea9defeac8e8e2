; Prints dots for ever, one DOS call each.
org 100h
again:
  mov ah, 02h
  mov dl, '.'
  int 21h
  jmp again
