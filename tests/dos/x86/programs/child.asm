; Says that it runs and exits with the digit of its command tail.
org 100h
  mov ah, 09h
  mov dx, hello
  int 21h
  mov al, [82h]
  sub al, '0'
  mov ah, 4Ch
  int 21h
hello db 'child: running', 13, 10, '$'
