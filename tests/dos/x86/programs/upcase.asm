; A filter: standard input to standard output in capitals, through handles 0 and 1.
org 100h
again:
  mov ah, 3Fh
  xor bx, bx
  mov cx, 64
  mov dx, buf
  int 21h
  jc done
  or ax, ax
  jz done
  mov cx, ax
  mov si, buf
.next:
  mov al, [si]
  cmp al, 'a'
  jb .kept
  cmp al, 'z'
  ja .kept
  sub al, 20h
  mov [si], al
.kept:
  inc si
  loop .next
  mov cx, si
  sub cx, buf
  mov ah, 40h
  mov bx, 1
  mov dx, buf
  int 21h
  jmp again
done:
  int 20h
buf times 64 db 0
