; Writes to the video memory directly and through INT 10h, then exits with the cursor
; column that INT 10h AH=03h reports.
org 100h
  mov ax, 0B800h
  mov es, ax
  xor di, di
  mov si, text
  mov ah, 1Fh
.next:
  lodsb
  or al, al
  jz .done
  stosw
  jmp .next
.done:
  mov ah, 02h            ; cursor to row 5, column 10
  xor bh, bh
  mov dx, 050Ah
  int 10h
  mov ax, 0958h          ; three X in yellow on red, the cursor stays
  mov bx, 004Eh
  mov cx, 3
  int 10h
  mov ax, 0E54h          ; teletype T: lands on the first X, cursor moves on
  int 10h
  mov ah, 03h
  xor bh, bh
  int 10h
  mov ah, 4Ch
  mov al, dl
  int 21h
text db 'DIRECT', 0
