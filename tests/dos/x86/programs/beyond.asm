; Reads past the end of its data segment with a 32-bit offset: a protection fault.
org 100h
  mov ebx, 200000h
  mov al, [ebx]
  mov ah, 09h
  mov dx, msg
  int 21h
  int 20h
msg db 'not reached$'
