; Halts with interrupts off.
org 100h
  cli
  hlt
