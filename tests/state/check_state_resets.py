#!/usr/bin/env python3
"""Checks that every file of the program that keeps mutable state registers its reset.

A file keeps state when its object file defines a data object in a writable section (.bss,
.data and their kin, not the read-only relocated data .data.rel.ro where const tables with
pointers live), as `objdump -t` lists it. Such an object file must also define its
registration, a symbol named "<file>_state_reset" (platform/state_reset.h), so that one call puts
its state back as the program starts. The files whose state must outlive a session are
listed, each with its reason, in unregistered.txt beside this script ("folder/file  reason").
Each file that keeps state without either is printed with its symbols, and the exit code is 1.

A library compiled as combined sources (CMake's unity_N_cxx.cxx objects, each including a few of
its folder's sources) has one object for several files. There a symbol belongs to the files
whose code refers to it: the object's line tables name the source of each instruction that
refers to it, inlined code included, so it needs line tables (-g1 or more) in the objects. A
registration belongs to the file whose code constructs it, or whose name it bears. A symbol no
source of its combined object refers to cannot be told apart and is reported as such.

    check_state_resets.py --exceptions FILE LIBRARY.a...
    check_state_resets.py --self-test    feeds made-up symbol tables with one unregistered file
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

WRITABLE = re.compile(r"^(\.bss|\.data|\.tbss|\.tdata)(\.|$)")
READ_ONLY = re.compile(r"^\.data\.rel\.ro(\.|$)")
# What the compiler and the standard library define beside the program's own data.
IGNORED = [
    re.compile(r"^guard variable for "),
    re.compile(r"^std::__ioinit$"),
    re.compile(r"^_GLOBAL_"),
    re.compile(r"^__"),
    re.compile(r"^\.L"),
    re.compile(r"^completed\.\d+$"),
    re.compile(r"^(typeinfo|typeinfo name|vtable|VTT) for "),
    re.compile(r"^DW\.ref\."),
]
REGISTRATION = re.compile(r"(^|::)\w+_state_reset$")


def folder_of(library):
    """The program folder a layer's library holds: libtavo_runtime.a -> runtime."""
    name = os.path.basename(library)
    m = re.match(r"^lib(?:tavo_)?(\w+)\.a$", name)
    return m.group(1) if m else name


COMBINED = re.compile(r"^unity_\d+_\w+\.\w+\.o$")


def stem_of(member):
    return re.sub(r"\.(cpp|cc|c)\.o$|\.o$", "", member)


def is_state(section, symbol):
    if not WRITABLE.match(section) or READ_ONLY.match(section):
        return False
    return not any(p.search(symbol) for p in IGNORED)


def parse_members(text):
    """Archive member -> its data objects [(section, value, size, symbol)] from `objdump -t -C`."""
    members = {}
    objects = None
    for line in text.splitlines():
        head = re.match(r"^(\S+\.o):\s+file format", line)
        if head:
            objects = members.setdefault(head.group(1), [])
            continue
        # "0000000000000000 l     O .bss\t0000000000000004 (anonymous namespace)::g_count"
        # Seven flag characters after the value; "O" marks a data object.
        m = re.match(r"^([0-9a-fA-F]+) (.{7}) (\S+)\s+([0-9a-fA-F]+)\s+(.*)$", line)
        if not m or objects is None or "O" not in m.group(2):
            continue
        symbol = re.sub(r"^\.hidden\s+", "", m.group(5).strip())
        objects.append((m.group(3), int(m.group(1), 16), int(m.group(4), 16), symbol))
    return members


def source_file(path, folders):
    """"…/platform/console/console_backend.cpp" -> "platform/console_backend", as the library
    of platform/ names its member compiled from it, when platform is one of the folders."""
    parts = re.split(r"[\\/]+", path)
    if not re.search(r"\.(cpp|cc|c)$", parts[-1]):
        return None
    inside = [part for part in parts[:-1] if part in folders]
    if not inside:
        return None
    return inside[-1] + "/" + re.sub(r"\.(cpp|cc|c)$", "", parts[-1])


def parse_relocations(text):
    """Member -> {(section, offset): (target, addend)} of the 64-bit relocations `objdump -r`
    lists."""
    members = {}
    relocs = None
    section = None
    for line in text.splitlines():
        head = re.match(r"^(\S+\.o):\s+file format", line)
        if head:
            relocs = members.setdefault(head.group(1), {})
            continue
        m = re.match(r"^RELOCATION RECORDS FOR \[(.*)\]:$", line)
        if m:
            section = m.group(1)
            continue
        m = re.match(r"^([0-9a-f]+) R_X86_64_64\s+(.*?)(\+0x[0-9a-f]+)?$", line)
        if m and relocs is not None:
            relocs[(section, int(m.group(1), 16))] = (m.group(2), int(m.group(3) or "0", 16))
    return members


def parse_strings(text):
    """Member -> {section: bytes} from `objdump -s`."""
    members = {}
    contents = None
    for line in text.splitlines():
        head = re.match(r"^(\S+\.o):\s+file format", line)
        if head:
            contents = members.setdefault(head.group(1), {})
            continue
        m = re.match(r"^Contents of section (.*):$", line)
        if m and contents is not None:
            chunks = contents.setdefault(m.group(1), [])
            continue
        m = re.match(r"^ [0-9a-f]+ ((?:[0-9a-f]{2,8} ){1,4})", line + " ")
        if m and contents is not None:
            chunks.append(bytes.fromhex(m.group(1).replace(" ", "")))
    return {member: {name: b"".join(chunks) for name, chunks in sections.items()}
            for member, sections in members.items()}


def declared_in(objects, relocs, strings, folders):
    """Data object -> the source file that defines it, from AddressSanitizer's description of
    each global it guards: its address, then at +24 its name, at +32 its module, and at +48 a
    pointer to its place, whose first field points to the file's name."""
    def text_at(target):
        name, offset = target
        data = strings.get(name, b"")
        end = data.find(b"\0", offset)
        return data[offset:end].decode("utf-8", "replace") if end >= 0 else None

    starts = {}
    for section, value, _, symbol in objects:
        starts[(section, value)] = symbol
        starts[(symbol, 0)] = symbol
    found = {}
    for (section, offset), target in relocs.items():
        symbol = starts.get(target)
        if symbol is None or (section, offset + 32) not in relocs:
            continue
        place = relocs.get((section, offset + 48))
        name = relocs.get((section, offset + 24))
        if place is None or name is None or text_at(name) is None:
            continue
        path = relocs.get(place)
        if path is None:
            continue
        path = text_at(path)
        if path:
            found[symbol] = source_file(path, folders)
    return found


BUILD_FOLDERS = []


def unity_sources(objects, relocs, strings):
    """The sources a combined object includes, read from the combined source that AddressSanitizer
    names as each global's module (+32 in its description)."""
    for (section, offset), target in relocs.items():
        module = relocs.get((section, offset + 32))
        if module is None or (section, offset + 48) not in relocs:
            continue
        data = strings.get(module[0], b"")
        end = data.find(b"\0", module[1])
        path = data[module[1]:end].decode("utf-8", "replace")
        if not re.search(r"unity_\d+_\w+\.\w+$", path):
            continue
        # A compiler cache that rewrites paths below its base folder leaves the combined
        # source's path relative to the build folder the library lies in.
        for place in [path] + [os.path.join(b, path) for b in BUILD_FOLDERS
                               if not os.path.isabs(path)]:
            if os.path.isfile(place):
                with open(place, encoding="utf-8") as f:
                    return re.findall(r'^#include "(.*)"$', f.read(), re.M)
    return []


def base_name(symbol):
    """The identifier a data symbol was declared with: "(anonymous namespace)::g_card" and the
    parts "_ZN12_GLOBAL__N_16g_cardE.0" the optimiser split it into both give "g_card"."""
    bare = re.sub(r"(\.\d+)+$", "", symbol)
    if bare.startswith("_Z"):
        rest = re.sub(r"^_ZN?", "", bare)
        names = []
        while rest[:1].isdigit():
            length = re.match(r"^\d+", rest).group(0)
            names.append(rest[len(length):len(length) + int(length)])
            rest = rest[len(length) + int(length):]
        return names[-1] if names else bare
    return re.sub(r"\[abi:\w+\]", "", bare).split("::")[-1]


def combined_files(objects, relocs, strings, folder, exceptions):
    """File -> (data symbols, registered) of one combined member.

    A symbol belongs to the file AddressSanitizer describes it as declared in. A symbol it does
    not guard (a global the optimiser split into parts) belongs to the source of the combined
    object that names its identifier; where several do, to the one among them that registers
    its reset or is listed, when one does."""
    folders = {folder}
    declared = declared_in(objects, relocs, strings, folders)
    sources = unity_sources(objects, relocs, strings)
    kept = [symbol for section, _, _, symbol in objects
            if REGISTRATION.search(symbol) or is_state(section, symbol)]
    if kept and not declared and not sources:
        raise SystemExit(f"{folder}: a combined source's object without AddressSanitizer's "
                         "descriptions of its globals: the files in it cannot be told apart; "
                         "run the check in the sanitizer build or on libraries compiled file by file")
    texts = {}
    for path in sources:
        name = source_file(path, folders)
        if name and os.path.isfile(path):
            with open(path, encoding="utf-8", errors="replace") as f:
                texts[name] = f.read()

    def owners_of(symbol):
        if declared.get(symbol):
            return {declared[symbol]}
        word = re.compile(r"\b" + re.escape(base_name(symbol)) + r"\b")
        return {name for name, text in texts.items() if word.search(text)}

    files = {name: [[], False] for name in texts}
    registered = set()
    for _, _, _, symbol in objects:
        if REGISTRATION.search(symbol):
            owners = {declared[symbol]} if declared.get(symbol) else {
                folder + "/" + re.search(r"(\w+)_state_reset$", symbol).group(1)}
            registered |= owners
    for name in registered:
        files.setdefault(name, [[], False])[1] = True
    for section, _, _, symbol in objects:
        if REGISTRATION.search(symbol) or not is_state(section, symbol):
            continue
        owners = owners_of(symbol) or {
            folder + "/(combined source; no file of it names the symbol)"}
        kept = (owners & registered) or {n for n in owners if n in exceptions} or owners
        for name in kept:
            files.setdefault(name, [[], False])[0].append(symbol)
    return {name: (symbols, registered) for name, (symbols, registered) in files.items()}


def member_files(objects, folder, member):
    """File -> (data symbols, registered) of a member compiled from one source."""
    symbols = []
    registered = False
    for section, _, _, symbol in objects:
        if REGISTRATION.search(symbol):
            registered = True
        elif is_state(section, symbol):
            symbols.append(symbol)
    return {folder + "/" + stem_of(member): (symbols, registered)}


def parse_symbols(text, folder, relocations="", contents="", exceptions=None):
    """Source file -> (data symbols, registered) from `objdump -t -C` of an archive, and for its
    combined members `objdump -r` of its data and `objdump -s` of its strings."""
    relocs = parse_relocations(relocations) if relocations else {}
    strings = parse_strings(contents) if contents else {}
    files = {}
    for member, objects in parse_members(text).items():
        if COMBINED.match(member):
            found = combined_files(objects, relocs.get(member, {}), strings.get(member, {}),
                                   folder, exceptions or {})
        else:
            found = member_files(objects, folder, member)
        for name, (symbols, registered) in found.items():
            old_symbols, old_registered = files.get(name, ([], False))
            files[name] = (old_symbols + symbols, old_registered or registered)
    return files


def read_exceptions(path):
    names = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.strip()
            if not text or text.startswith("#"):
                continue
            parts = text.split(None, 1)
            if len(parts) < 2:
                raise SystemExit(f"{path}:{number}: a listed file needs its reason")
            names[parts[0]] = parts[1]
    return names


def breaches(files, exceptions):
    found = []
    for name in sorted(files):
        symbols, registered = files[name]
        if symbols and not registered and name not in exceptions:
            found.append(f"{name}: {', '.join(sorted(symbols))}")
    return found


def objdump(*arguments):
    return subprocess.run(["objdump", *arguments], check=True, capture_output=True,
                          text=True, errors="replace").stdout


def check(libraries, exceptions_path):
    exceptions = read_exceptions(exceptions_path)
    files = {}
    BUILD_FOLDERS[:] = sorted({os.path.dirname(os.path.abspath(lib)) for lib in libraries})
    for library in libraries:
        out = subprocess.run(["objdump", "-t", "-C", library], check=True,
                             capture_output=True, text=True).stdout
        relocations = contents = ""
        if any(COMBINED.match(m) for m in re.findall(r"^(\S+\.o):\s+file format", out, re.M)):
            relocations = objdump("-r", "-j", ".data", "-j", ".data.rel.ro", library)
            contents = objdump("-s", "-j", ".rodata.str1.1", "-j", ".rodata", library)
        files.update(parse_symbols(out, folder_of(library), relocations, contents, exceptions))
    found = breaches(files, exceptions)
    # A listed file that no longer keeps state, or registers after all, leaves the list.
    stale = sorted(n for n in exceptions
                   if n in files and (not files[n][0] or files[n][1]))
    for line in found:
        print(f"keeps state without registering its reset: {line}")
    for name in stale:
        print(f"{exceptions_path}: {name} is listed but keeps no unregistered state")
    return 1 if found or stale else 0


def made_up_combined_object(folder, unity):
    """`objdump -t -C`, `-r` and `-s` of an archive with one combined object of runtime/kept,
    runtime/added and runtime/cache, as the sanitizer build makes it."""
    head = ["unity_0_cxx.cxx.o:     file format elf64-x86-64", ""]
    symbols = ["In archive libtavo_runtime.a:", ""] + head + ["SYMBOL TABLE:"] + [
        f"{value:016x} l     O {section}\t{size:016x} {name}" for section, value, size, name in [
            (".bss", 0x00, 0x40, "(anonymous namespace)::g_count"),
            (".bss", 0x40, 0x40, "(anonymous namespace)::kept_counts_state_reset"),
            (".bss", 0x80, 0x40, "(anonymous namespace)::g_new_global"),
            (".bss", 0xc0, 0x08, "_ZN12_GLOBAL__N_17g_splitE.0"),
            (".data", 0x00, 0x40, "cache_of_files"),
            (".data.rel.ro", 0x00, 0x10, "(anonymous namespace)::kTable")]]
    strings = b""
    offsets = {}
    for text in ["g_count", "kept_counts_state_reset", "g_new_global", "cache_of_files", unity,
                 f"{folder}/kept.cpp", f"{folder}/added.cpp", f"{folder}/cache.cpp"]:
        offsets[text] = len(strings)
        strings += text.encode() + b"\0"
    relocations = head + ["RELOCATION RECORDS FOR [.data]:", "OFFSET           TYPE   VALUE"]
    places = head + ["RELOCATION RECORDS FOR [.data.rel.ro]:", "OFFSET           TYPE   VALUE"]
    described = [(".bss", "g_count", "kept"), (".bss+0x40", "kept_counts_state_reset", "kept"),
                 (".bss+0x80", "g_new_global", "added"), ("cache_of_files", "cache_of_files",
                                                          "cache")]
    for index, (target, name, source) in enumerate(described):
        at = 0x100 + 64 * index
        for field, value in [(0, target), (24, f".rodata.str1.1+0x{offsets[name]:x}"),
                             (32, f".rodata.str1.1+0x{offsets[unity]:x}"),
                             (48, f".data.rel.ro+0x{0x10 + 16 * index:x}")]:
            relocations.append(f"{at + field:016x} R_X86_64_64       {value}")
        place = offsets[f"{folder}/{source}.cpp"]
        places.append(f"{0x10 + 16 * index:016x} R_X86_64_64       .rodata.str1.1+0x{place:x}")
    dump = head + ["Contents of section .rodata.str1.1:"]
    for at in range(0, len(strings), 16):
        chunk = strings[at:at + 16]
        words = " ".join(chunk[k:k + 4].hex() for k in range(0, len(chunk), 4))
        dump.append(f" {at:04x} {words:<35}  ................")
    return "\n".join(symbols), "\n".join(relocations + places), "\n".join(dump)


def self_test():
    def member(name, *symbols):
        lines = [f"{name}:     file format elf64-x86-64", "", "SYMBOL TABLE:"]
        for section, symbol in symbols:
            lines.append(f"0000000000000000 l     O {section}\t0000000000000008 {symbol}")
        return lines

    text = "\n".join(
        ["In archive libtavo_runtime.a:", ""]
        + member("kept.cpp.o", (".bss", "(anonymous namespace)::g_count"),
                 (".bss", "(anonymous namespace)::kept_state_reset"))
        + member("added.cpp.o", (".data", "(anonymous namespace)::g_new_global"),
                 (".bss", "guard variable for f()::x"))
        + member("constant.cpp.o", (".data.rel.ro.local", "(anonymous namespace)::kTable"),
                 (".rodata", "(anonymous namespace)::kNames"))
        + member("cache.cpp.o", (".bss", "cache_of_files")))
    files = parse_symbols(text, "runtime")
    exceptions = {"runtime/cache": "keyed by contents"}
    found = breaches(files, exceptions)
    expected = ["runtime/added: (anonymous namespace)::g_new_global"]
    if found != expected:
        print(f"self-test: expected {expected}, found {found}")
        return 1
    # The same files compiled as one combined source: AddressSanitizer's description of a
    # global names the file that declares it (the registration of runtime/kept bears another
    # name); a global split into parts that no description covers belongs to the file that
    # names it.
    with tempfile.TemporaryDirectory() as temporary:
        folder = os.path.join(temporary, "runtime")
        os.mkdir(folder)
        sources = {"kept": "int g_count; int g_split;", "added": "int g_new_global;",
                   "cache": "int cache_of_files;"}
        for name, text in sources.items():
            with open(os.path.join(folder, name + ".cpp"), "w", encoding="utf-8") as f:
                f.write(text)
        unity = os.path.join(temporary, "unity_0_cxx.cxx")
        with open(unity, "w", encoding="utf-8") as f:
            f.write("".join(f'#include "{folder}/{name}.cpp"\n' for name in sources))
        symbols, relocations, contents = made_up_combined_object(folder, unity)
        files = parse_symbols(symbols, "runtime", relocations, contents, exceptions)
    found = breaches(files, exceptions)
    if found != expected:
        print(f"self-test, combined source: expected {expected}, found {found}")
        return 1
    print("self-test: the unregistered file was reported, the others were not, in either build")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exceptions")
    parser.add_argument("--self-test", action="store_true")
    parser.add_argument("libraries", nargs="*")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    if not args.exceptions or not args.libraries:
        parser.error("--exceptions and at least one library are needed")
    return check(args.libraries, args.exceptions)


if __name__ == "__main__":
    sys.exit(main())
