; Opens the file named by its command tail for reading and exits with 0, or with the DOS
; error code that the open gave.
org 100h
  mov si, 81h
.skip:
  lodsb
  cmp al, ' '
  je .skip
  lea dx, [si-1]
.end:
  lodsb
  cmp al, 13
  jne .end
  mov byte [si-1], 0
  mov ax, 3D00h
  int 21h
  jc .failed
  xor al, al
.failed:
  mov ah, 4Ch
  int 21h
