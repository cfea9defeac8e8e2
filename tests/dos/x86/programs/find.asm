; Lists the names that match the pattern in its command tail with find first/next, one a
; line, and exits with their count.
org 100h
  mov si, 81h            ; the tail, blanks skipped, ended at its CR
.skip:
  lodsb
  cmp al, ' '
  je .skip
  dec si
  mov di, si
.end:
  lodsb
  cmp al, 13
  jne .end
  mov byte [si-1], 0
  mov ah, 1Ah
  mov dx, dta
  int 21h
  mov ah, 4Eh
  xor cx, cx
  mov dx, di
  int 21h
  jc done
found:
  inc byte [count]
  mov si, dta+1Eh
.name:
  lodsb
  or al, al
  jz .shown
  mov dl, al
  mov ah, 02h
  int 21h
  jmp .name
.shown:
  mov ah, 09h
  mov dx, crlf
  int 21h
  mov ah, 4Fh
  int 21h
  jnc found
done:
  mov ah, 4Ch
  mov al, [count]
  int 21h
count db 0
crlf db 13, 10, '$'
dta times 43 db 0
