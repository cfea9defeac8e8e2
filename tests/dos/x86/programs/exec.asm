; Shrinks its memory, runs CHILD.COM with the tail " 5", and exits with the child's code
; plus one; says what AH=4Dh reported.
org 100h
  mov sp, stack_top
  mov ah, 4Ah
  mov bx, (stack_top - $$ + 100h + 15) / 16
  int 21h
  jc fail
  mov [block+4], cs
  mov ax, 4B00h
  mov dx, child
  mov bx, block
  int 21h
  jc fail
  mov ah, 4Dh
  int 21h
  add al, '0'
  mov [code], al
  mov ah, 09h
  mov dx, said
  int 21h
  mov ah, 4Dh
  int 21h
  inc al
  mov ah, 4Ch
  int 21h
fail:
  mov ah, 09h
  mov dx, failed
  int 21h
  mov ax, 4CFEh
  int 21h
child db 'CHILD.COM', 0
block dw 0, tail, 0, 0, 0, 0, 0
tail db 2, ' 5', 13
said db 'parent: child ended with '
code db '?', 13, 10, '$'
failed db 'exec failed$'
  align 2
  times 256 db 0
stack_top:
