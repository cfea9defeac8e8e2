; Reads a key with INT 16h and prints it, reads a line with INT 21h AH=0Ah and prints it
; back, then exits with the scan code of the first key.
org 100h
  mov ah, 01h            ; a poll first: the key is seen but stays
poll:
  mov ah, 01h
  int 16h
  jz poll
  xor ah, ah
  int 16h
  mov [scan], ah
  mov dl, al
  mov ah, 02h
  int 21h
  mov ah, 09h
  mov dx, crlf
  int 21h
  mov ah, 0Ah
  mov dx, buffer
  int 21h
  mov ah, 09h
  mov dx, said
  int 21h
  xor bx, bx
  mov bl, [buffer+1]
  mov byte [buffer+2+bx], '$'
  mov ah, 09h
  mov dx, buffer+2
  int 21h
  mov ah, 4Ch
  mov al, [scan]
  int 21h
scan db 0
crlf db 13, 10, '$'
said db 10, 'Line:$'
buffer db 20, 0
  times 22 db 0
