-- The loader: package paths first (raw file, then text asset), then the root.
write_script("Game/order_a.lua", "return 'package file'")
write_script("order_a.lua", "return 'root file'")
eq(require("order_a"), "package file", "package path before the root")

write_script("order_b.lua", "return 'root file'")
eq(require("order_b"), "root file", "the root when no package path has it")

-- Within one location the raw file comes first, then the text asset; a text
-- asset of the package path beats a raw file of the root.
write_resource("Game/order_c.lua.bytes", "return 'package resource'")
write_script("order_c.lua", "return 'root file'")
eq(require("order_c"), "package resource", "package text asset before the root file")

write_resource("order_d.lua.bytes", "return 'root resource'")
eq(require("order_d"), "root resource", "the root's text asset last")

write_script("Game/order_e.lua", "return 'package file'")
write_resource("Game/order_e.lua.bytes", "return 'package resource'")
eq(require("order_e"), "package file", "raw file before the text asset")

-- Dotted names are folders.
write_script("ui/main.lua", "return 'ui.main'")
eq(require("ui.main"), "ui.main", "ui.main is ui/main.lua")

-- Nothing anywhere: the loader's error names the converted path.
contains(error_of(require, "no.such.module"), "Can't find no/such/module.lua", "missing module")
contains(error_of(dofile, "Also.Missing"), "Can't find Also/Missing.lua", "run-file of a missing file")

-- A NUL in a name is not a shorter name: nothing is found.
write_script("nul_a.lua", "return 'another file'")
contains(error_of(require, "nul_a\0.b"), "Can't find nul_a\\0/b.lua", "a name with a NUL is refused")

-- A module that fails to compile reports where.
write_script("broken.lua", "return = 1")
contains(error_of(require, "broken"), "broken", "syntax error names the chunk")

-- require caches; the loader is asked once.
write_script("counted.lua", "LOADS = (LOADS or 0) + 1 return LOADS")
require("counted")
require("counted")
eq(LOADS, 1, "a module loads once")
done()
