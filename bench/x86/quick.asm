; Exits at once: the cost of starting a program.
org 100h
  mov ax, 4C00h
  int 21h
