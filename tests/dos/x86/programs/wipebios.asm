; Writes zeros over the BIOS, then calls DOS.
org 100h
  mov ax, 0F000h
  mov es, ax
  mov di, 0
  xor ax, ax
  mov cx, 8000h
  rep stosw
  mov ah, 09h
  mov dx, msg
  int 21h
  int 20h
msg db 'not reached$'
