; Runs the program named by the first word of its command tail with the rest of the tail,
; says so, and exits with the child's exit code.
org 100h
  mov sp, stack_top
  mov ah, 4Ah
  mov bx, (stack_top - $$ + 100h + 15) / 16
  int 21h
  mov si, 81h
.skip:
  lodsb
  cmp al, ' '
  je .skip
  lea di, [si-1]         ; the name
.name:
  lodsb
  cmp al, ' '
  je .named
  cmp al, 13
  jne .name
.named:
  dec si                 ; the rest of the tail, from the blank (or the CR) on
  mov bp, si
  mov bx, tail+1
  xor cx, cx
.copy:
  mov al, [si]
  mov [bx], al
  cmp al, 13
  je .copied
  inc si
  inc bx
  inc cx
  jmp .copy
.copied:
  mov [tail], cl
  mov byte [bp], 0       ; the name ends where the rest began
  mov [block+4], cs
  mov ax, 4B00h
  mov dx, di
  mov bx, block
  int 21h
  jc fail
  mov ah, 4Dh
  int 21h
  mov ah, 4Ch
  int 21h
fail:
  mov ah, 09h
  mov dx, failed
  int 21h
  mov ax, 4CFEh
  int 21h
block dw 0, tail, 0, 0, 0, 0, 0
failed db 'exec failed$'
tail db 0
  times 130 db 0
  align 2
  times 256 db 0
stack_top:
