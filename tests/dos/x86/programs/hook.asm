; Hooks INT 21h, chains to the old handler, counts the calls it saw and exits with the count.
org 100h
  mov ax, 3521h
  int 21h
  mov [old], bx
  mov [old+2], es
  mov ax, 2521h
  mov dx, handler
  int 21h
  mov ah, 02h
  mov dl, 'h'
  int 21h
  mov ah, 02h
  mov dl, 'i'
  int 21h
  push ds                ; put the old vector back before leaving
  lds dx, [old]
  mov ax, 2521h
  int 21h
  pop ds
  mov ah, 4Ch
  mov al, [cs:count]
  int 21h
handler:
  inc byte [cs:count]
  jmp far [cs:old]
count db 0
old dd 0
