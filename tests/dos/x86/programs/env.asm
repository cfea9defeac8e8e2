; Prints its environment strings, one a line, then the program's path that follows them.
org 100h
  mov es, [2Ch]
  xor si, si
.string:
  cmp byte [es:si], 0
  je .strings_done
.char:
  mov dl, [es:si]
  inc si
  or dl, dl
  jz .line
  mov ah, 02h
  int 21h
  jmp .char
.line:
  mov ah, 09h
  mov dx, crlf
  int 21h
  jmp .string
.strings_done:
  add si, 3              ; the empty string and the count word
.path:
  mov dl, [es:si]
  inc si
  or dl, dl
  jz .done
  mov ah, 02h
  int 21h
  jmp .path
.done:
  int 20h
crlf db 13, 10, '$'
