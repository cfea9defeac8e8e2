; Prints the two FCBs that DOS filled from the command tail: drive number, then the 11
; characters of name and extension, a bar between them.
org 100h
  mov si, 5Ch
  call show
  mov dl, '|'
  mov ah, 02h
  int 21h
  mov si, 6Ch
  call show
  int 20h
show:
  mov dl, [si]
  add dl, '0'
  mov ah, 02h
  int 21h
  inc si
  mov cx, 11
.next:
  mov dl, [si]
  mov ah, 02h
  int 21h
  inc si
  loop .next
  ret
