; Calls a DOS service that is not given, then one more that must not run.
org 100h
  mov ah, 0F0h
  int 21h
  mov ah, 09h
  mov dx, after
  int 21h
  int 20h
after db 'after$'
