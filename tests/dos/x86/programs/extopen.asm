; Extended open and the extended error. Exits with 0, or the number of the step that failed.
org 100h
  mov ax, 6C00h          ; 1: create NEW.TXT when missing: "created"
  mov bx, 2
  xor cx, cx
  mov dx, 0011h
  mov si, newname
  int 21h
  mov bp, 1
  jc fail
  cmp cx, 2
  jne fail
  mov bx, ax
  mov ah, 3Eh
  int 21h
  mov ax, 6C00h          ; 2: the same again: "opened"
  mov bx, 2
  xor cx, cx
  mov dx, 0011h
  mov si, newname
  int 21h
  mov bp, 2
  jc fail
  cmp cx, 1
  jne fail
  mov ax, 6C00h          ; 3: open only, of a file that is not there: error 2
  xor bx, bx
  xor cx, cx
  mov dx, 0001h
  mov si, missing
  int 21h
  mov bp, 3
  jnc fail
  cmp ax, 2
  jne fail
  mov ah, 59h            ; 4: the extended error says the same
  xor bx, bx
  int 21h
  mov bp, 4
  cmp ax, 2
  jne fail
  xor bp, bp
fail:
  mov ax, bp
  mov ah, 4Ch
  int 21h
newname db 'NEW.TXT', 0
missing db 'MISSING.TXT', 0
