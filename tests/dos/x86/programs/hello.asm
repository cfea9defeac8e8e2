; Writes a greeting with AH=09h and its command tail with AH=40h, then exits with code 7.
org 100h
  mov ah, 09h
  mov dx, greeting
  int 21h
  mov ah, 40h
  mov bx, 1
  xor cx, cx
  mov cl, [80h]
  mov dx, 81h
  int 21h
  mov ah, 4Ch
  mov al, 7
  int 21h
greeting db 'Hello from a real program!', 13, 10, 'Tail:[$'
