; Overwrites the whole interrupt table with zeros, then calls DOS.
org 100h
  xor ax, ax
  mov es, ax
  xor di, di
  mov cx, 512
  cld
  rep stosw
  mov ah, 09h
  mov dx, never
  int 21h
never db 'not reached$'
