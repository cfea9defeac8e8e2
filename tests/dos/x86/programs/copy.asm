; Copies SRC.TXT to DST.TXT in 16-byte reads, reports a missing file, and exits with the
; size that a seek to the end of the copy gives.
org 100h
  mov ax, 3D00h
  mov dx, missing
  int 21h
  jnc fail
  cmp ax, 2
  jne fail
  mov ax, 3D00h
  mov dx, src
  int 21h
  jc fail
  mov [inh], ax
  mov ah, 3Ch
  xor cx, cx
  mov dx, dst
  int 21h
  jc fail
  mov [outh], ax
again:
  mov ah, 3Fh
  mov bx, [inh]
  mov cx, 16
  mov dx, buf
  int 21h
  jc fail
  or ax, ax
  jz copied
  mov cx, ax
  mov ah, 40h
  mov bx, [outh]
  mov dx, buf
  int 21h
  jc fail
  jmp again
copied:
  mov ax, 4202h          ; to the end: DX:AX is the size
  mov bx, [outh]
  xor cx, cx
  xor dx, dx
  int 21h
  mov [size], al
  mov ah, 3Eh
  mov bx, [outh]
  int 21h
  mov ah, 3Eh
  mov bx, [inh]
  int 21h
  mov ah, 3Eh            ; closed twice: invalid handle
  mov bx, [inh]
  int 21h
  jnc fail
  cmp ax, 6
  jne fail
  mov ah, 09h
  mov dx, done
  int 21h
  mov ah, 4Ch
  mov al, [size]
  int 21h
fail:
  mov ah, 09h
  mov dx, failed
  int 21h
  mov ax, 4C01h
  int 21h
missing db 'NOSUCH.TXT', 0
src db 'SRC.TXT', 0
dst db 'DST.TXT', 0
done db 'copied$'
failed db 'failed$'
inh dw 0
outh dw 0
size db 0
buf times 16 db 0
