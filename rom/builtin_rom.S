// Places the built-in sound ROM container in the module's read-only data, byte for byte.
// VELKOR_ROM_PATH (a quoted path) is set by rom/CMakeLists.txt. The symbols are hidden so
// that the module neither exports them nor reaches them through the symbol table.
        .section .rodata.velkor_builtin_rom, "a"
        .balign 16
        .globl velkorBuiltInRom
        .hidden velkorBuiltInRom
velkorBuiltInRom:
        .incbin VELKOR_ROM_PATH
        .globl velkorBuiltInRomEnd
        .hidden velkorBuiltInRomEnd
velkorBuiltInRomEnd:
        .byte 0

        .section .note.GNU-stack, "", @progbits
