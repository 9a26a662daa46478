#!/usr/bin/env python3
"""The layering rules of the README, checked over the tree's sources.

Each rule is a function that yields (file, line, message) for every place
that breaks it; tools/check-layout.sh runs them all and fails when any yields.
Rules:
  private-include  an include path into another deliverable's src/ or tests/
                   (an #include line, or a folder or source a CMake file
                   builds from)
  relative-include a relative include ("../...") that leaves its deliverable
  mainframe        MainFrame.h included outside Program/app/frame/ and
                   Program/app/main.cpp (tests and benchmarks aside)
  os-headers       operating-system headers in shipped code outside platform/
  commands         command numbers outside the command table
  gs-view          graphics/gs/ including graphics/view/ headers
  areas            Strandel areas including areas they do not declare
                   (tools/check-areas.sh, when the tree has it)
  private-export   an export macro (<NAME>_API) in a private header of a
                   deliverable's src/: only what include/ declares is its surface
  shell-rooms      the shell's rooms (Program/app/shell, frame, view, ...) named
                   outside Program/app: a CMake folder or source, an include path
  shell-order      a room of the shell including a room above it in the rooms'
                   order (tools/shell-arrows.sh holds the order)
  test-deps        a test, benchmark or fuzz target naming another deliverable
                   other than through its TEST_DEPS: that deliverable's library
                   among its LIBS or linked to it, its folder or source given to it

CMake files are read as CMake reads them (from the top-level CMakeLists.txt
through include and add_subdirectory, with file(GLOB) lists of fragments), so
that a variable set in one file is followed into the files it reaches, and
generator expressions are expanded ($<BUILD_INTERFACE:...>, conditions).

--self-test runs each rule over a small tree made to break it and fails
unless the rule reports it (and passes a tree that keeps every rule).
"""

import fnmatch
import os
import re
import subprocess
import sys
import tempfile

SOURCE_EXT = (".c", ".cc", ".cpp", ".cxx", ".h", ".hpp", ".inl")

# Deliverable folders, as the README's layout table has them. A file belongs
# to the longest of these its path starts with; other files belong to their
# top-level folder. The graphics module's parts (view/, gs/, qt/, interface/),
# the libraries' qt/ dialog layers and the loaders' format folders belong to
# the deliverable around them.
DELIVERABLES = [
    "platform",
    "framework/rxclass",
    "framework/geometry",
    "framework/database",
    "Code/Strandel",
    "adapters/quorrin",
    "graphics",
    "libs/materials",
    "libs/colorscheme",
    "libs/timeaxis",
    "plugins/formwell/shape",
    "plugins/timeaxis",
    "plugins/octavel",
    "plugins/meshvane",
    "plugins/patinel",
    "plugins/formwellui",
    "plugins/scrivel",
    "plugins/testing",
    "Program/core",
    "Program/app",
    "Program/loaders",
    "Program/loaders/geology",
    "Program/sitedata",
    "Program/viewpoints",
    "Program/package",
    "Program",
    "bench",
    "fuzz",
]

# The top-level folders of the deliverables.
TREE_TOPS = {d.split("/", 1)[0] for d in DELIVERABLES}

# Places that break a rule for now, each with why: "path|rule|why", or
# "path|rule|what|why" for the places of the file whose message names what.
ALLOWED = [
    "framework/database/src/imp/QnDbImpObject.h|private-export|the database's implementation classes are polymorphic and its own tests and testing library use them in inline code: the sanitised tree's vptr check there needs their type information, which hidden visibility keeps inside the library",
    "framework/database/src/imp/VyDbImpDatabase.h|private-export|the database's implementation classes are polymorphic and its own tests and testing library use them in inline code: the sanitised tree's vptr check there needs their type information, which hidden visibility keeps inside the library",
    "Program/app/CMakeLists.txt|test-deps|OrvistaIfcWindowTests |the IFC fixtures that write the window test's building model live beside the IFC benchmark (bench/ifc), which the IFC loader's tests share through its cross-check library; they are to become the IFC loader's test-support library",
]

INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')

OS_HEADERS = re.compile(
    r"^(unistd\.h|sys/.+|dlfcn\.h|pthread\.h|fcntl\.h|dirent\.h|spawn\.h|sched\.h|"
    r"pwd\.h|grp\.h|netdb\.h|arpa/.+|netinet/.+|net/.+|semaphore\.h|syslog\.h|"
    r"link\.h|termios\.h|poll\.h|glob\.h|libgen\.h|ftw\.h|fnmatch\.h|execinfo\.h|"
    r"linux/.+|asm/.+|malloc\.h|signal\.h|utime\.h|utmp\.h|wordexp\.h|ucontext\.h|"
    r"mqueue\.h|aio\.h|langinfo\.h|nl_types\.h|ifaddrs\.h|err\.h|features\.h)$")

# Where the operating system's headers stay allowed: the platform layer, and
# code that is neither shipped nor linked into what ships (tests, their
# support libraries, benchmarks, fuzz targets).
OS_HEADERS_ALLOWED = re.compile(r"^platform/|(^|/)(tests|testing)/|^bench/|^fuzz/")

# The command table (its ids, rows and layout) and the handlers by area.
COMMAND_TABLE = re.compile(r"^Program/app/(shell/Command|commands/)")
# The table's own test holds the numbers stored settings and peers rely on.
COMMAND_TABLE_TEST = "Program/app/tests/command_table_test.cpp"
COMMAND_REF = re.compile(r"\bcmd::(k[A-Z]\w*|Id\b)")
COMMAND_NUMBER = re.compile(r"\b(runCommand|findCommand)\s*\(\s*\d+\s*\)")
# The ids' names taken in whole: what follows uses them without cmd::.
COMMAND_NAMESPACE = re.compile(r"\busing\s+namespace\s+cmd\s*;")

# CMake commands whose words are not folders or files a target is built from.
CMAKE_NOT_PATHS = {"set", "foreach", "if", "elseif", "else", "endif", "message", "option",
                   "add_custom_command", "add_custom_target", "add_test", "file",
                   "set_tests_properties", "target_compile_definitions",
                   "vy_build_tree_paths"}


class Tree:
    """The files of a source tree, read once."""

    def __init__(self, root):
        self.root = os.path.abspath(root)
        self.files = self._list()
        self.sources = [f for f in self.files if f.endswith(SOURCE_EXT)]
        self.cmake = [f for f in self.files
                      if f.endswith("CMakeLists.txt") or f.endswith(".cmake")]
        self.dirs = set()
        for f in self.files:
            d = os.path.dirname(f)
            while d and d not in self.dirs:
                self.dirs.add(d)
                d = os.path.dirname(d)
        self._text = {}
        self.code = {}

    def _list(self):
        if os.path.exists(os.path.join(self.root, ".git")):
            out = subprocess.run(
                ["git", "-C", self.root, "ls-files", "-z", "--cached", "--others",
                 "--exclude-standard"], check=True, stdout=subprocess.PIPE).stdout
            names = [n for n in out.decode("utf-8", "replace").split("\0") if n]
            return sorted(n for n in names if os.path.isfile(os.path.join(self.root, n)))
        found = []
        for d, subdirs, names in os.walk(self.root):
            subdirs[:] = [s for s in subdirs if not s.startswith((".", "build"))]
            rel = os.path.relpath(d, self.root)
            for n in names:
                found.append(n if rel == "." else os.path.join(rel, n))
        return sorted(found)

    def lines(self, path):
        if path not in self._text:
            with open(os.path.join(self.root, path), "rb") as fh:
                self._text[path] = fh.read().decode("utf-8", "replace").split("\n")
        return self._text[path]

    def exists(self, path):
        return path in self.dirs or os.path.exists(os.path.join(self.root, path))


# The loaders' format rows kept in a format's own folder (the geology
# model's row beside the geology library) are part of the loaders.
LOADER_ROWS = re.compile(r"^Program/loaders/[^/]+/[^/]+Import\.(h|cpp)$")


def deliverable(path):
    if LOADER_ROWS.match(path):
        return "Program/loaders"
    best = ""
    for d in DELIVERABLES:
        if (path == d or path.startswith(d + "/")) and len(d) > len(best):
            best = d
    return best or path.split("/", 1)[0]


def within(path, folder):
    return folder == "" or path == folder or path.startswith(folder + "/")


def private_part(path):
    """The deliverable whose src/ or tests/ holds path, or None."""
    owner = deliverable(path)
    rest = path[len(owner):].lstrip("/") if path.startswith(owner) else path
    parts = rest.split("/")
    if "src" in parts or "tests" in parts:
        return owner
    return None


def normalise(path):
    """A path relative to the root, or None when it leaves the tree."""
    p = os.path.normpath(path)
    if p == "." or p.startswith("..") or os.path.isabs(p):
        return None if p != "." else ""
    return p


COMMENT_RE = re.compile(r'("(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\')|//[^\n]*|/\*.*?\*/', re.S)


def code_lines(tree, path):
    """The lines of a source with comments blanked (strings kept)."""
    if path not in tree.code:
        text = "\n".join(tree.lines(path))
        text = COMMENT_RE.sub(
            lambda m: m.group(1) if m.group(1) is not None else "\n" * m.group(0).count("\n"),
            text)
        tree.code[path] = text.split("\n")
    return tree.code[path]


def includes(tree, path):
    for number, line in enumerate(code_lines(tree, path), 1):
        m = INCLUDE_RE.match(line)
        if m:
            yield number, m.group(1), m.group(2)


# --- CMake include directories -------------------------------------------------

def cmake_commands(tree, path):
    """(line, command name, argument text) of each command in a CMake file."""
    text = "\n".join(re.sub(r"(?<![\"$\\])#.*$", "", l) for l in tree.lines(path))
    for m in re.finditer(r"\b([A-Za-z_]\w*)\s*\(", text):
        depth = 1
        i = m.end()
        while i < len(text) and depth:
            if text[i] == "(":
                depth += 1
            elif text[i] == ")":
                depth -= 1
            i += 1
        yield text.count("\n", 0, m.start()) + 1, m.group(1), text[m.end():i - 1]


def cmake_source_dir(tree, path):
    """CMAKE_CURRENT_SOURCE_DIR for a CMake file read on its own: its own
    folder for a CMakeLists.txt, the nearest folder above with one for an
    included file."""
    d = os.path.dirname(path)
    if path.endswith("CMakeLists.txt"):
        return d
    while d and not os.path.isfile(os.path.join(tree.root, d, "CMakeLists.txt")):
        d = os.path.dirname(d)
    return d


# Generator expressions whose value is their argument (the build tree's own
# include folders); conditions, taken as true; everything else (a target's
# file, an install location) is no folder of the source tree.
GENEX_VALUE = {"", "0", "1", "BUILD_INTERFACE", "BUILD_LOCAL_INTERFACE"}
GENEX_CONDITION = {"AND", "OR", "NOT", "BOOL", "STREQUAL", "EQUAL", "IN_LIST", "VERSION_LESS",
                   "VERSION_GREATER", "VERSION_EQUAL", "VERSION_LESS_EQUAL",
                   "VERSION_GREATER_EQUAL", "CONFIG", "PLATFORM_ID", "COMPILE_LANGUAGE",
                   "COMPILE_LANG_AND_ID", "LINK_LANGUAGE", "LINK_LANG_AND_ID",
                   "C_COMPILER_ID", "CXX_COMPILER_ID", "C_COMPILER_VERSION",
                   "CXX_COMPILER_VERSION", "TARGET_EXISTS", "COMPILE_FEATURES",
                   "DEVICE_LINK", "HOST_LINK"}


def expand_genex(word):
    """The values a word with generator expressions may take (";"-lists
    split), or None when one of them names no folder of the tree."""
    for _ in range(32):
        m = re.search(r"\$<([^$<>]*)>", word)
        if not m:
            break
        name, _, arg = m.group(1).partition(":")
        if name in GENEX_VALUE:
            value = arg
        elif name in GENEX_CONDITION:
            value = "1"
        else:
            return None
        word = word[:m.start()] + value + word[m.end():]
    if "$<" in word:
        return None
    return [w for w in word.split(";") if w]


class CMakeCommand:
    """One command of a CMake file as one reading of the file saw it: its
    words as written and the values each may take (variables and generator
    expressions expanded), and the source folder it was read in."""

    def __init__(self, path, line, name, words, values, source_dir):
        self.path, self.line, self.name = path, line, name.lower()
        self.words, self.values, self.source_dir = words, values, source_dir


class CMakeScan:
    """The tree's CMake files read as CMake reads them: from the top-level
    CMakeLists.txt through add_subdirectory (a copy of the caller's
    variables) and include (the caller's variables, also for file(GLOB)
    lists of fragments), so that a variable set in one file is followed into
    the files it reaches. Files nothing reaches are read on their own.
    Both branches of an if are read: a variable set inside one keeps the
    values it had as well."""

    def __init__(self, tree):
        self.tree = tree
        self.commands = {}
        self.stack = []
        if "CMakeLists.txt" in tree.cmake:
            self.read("CMakeLists.txt", self.start_values(""), "")
        for path in tree.cmake:
            if path not in self.commands:
                d = cmake_source_dir(tree, path)
                self.read(path, self.start_values(d), d)

    def start_values(self, source_dir):
        root = self.tree.root
        return {"CMAKE_SOURCE_DIR": [root], "PROJECT_SOURCE_DIR": [root],
                "CMAKE_CURRENT_SOURCE_DIR": [os.path.join(root, source_dir)]}

    def expand(self, word, values):
        results = [word]
        for _ in range(8):
            changed = False
            nxt = []
            for w in results:
                m = re.search(r"\$\{(\w+)\}", w)
                if not m:
                    nxt.append(w)
                    continue
                changed = True
                for v in values.get(m.group(1), []):
                    nxt.append(w[:m.start()] + v + w[m.end():])
            results = nxt[:256]
            if not changed:
                break
        out = []
        for r in results:
            if "${" in r:
                continue
            parts = expand_genex(r)
            if parts is not None:
                out.extend(parts)
        return out

    def file_of(self, name, source_dir):
        """The CMake file an include() names, relative to the root."""
        full = name if os.path.isabs(name) else os.path.join(self.tree.root, source_dir, name)
        rel = normalise(os.path.relpath(full, self.tree.root))
        if rel and rel in self.tree.cmake:
            return rel
        module = "cmake/%s.cmake" % name
        return module if module in self.tree.cmake else None

    def read(self, path, values, source_dir):
        if path in self.stack or len(self.stack) > 32:
            return
        self.stack.append(path)
        seen = self.commands.setdefault(path, [])
        root = self.tree.root
        before = values.get("CMAKE_CURRENT_LIST_DIR")
        values["CMAKE_CURRENT_LIST_DIR"] = [os.path.join(root, os.path.dirname(path))]
        depth = 0
        for line, name, args in cmake_commands(self.tree, path):
            lname = name.lower()
            words = [w.strip('"') for w in re.findall(r'"[^"]*"|[^\s"]+', args)]
            expanded = [self.expand(w, values) for w in words]
            seen.append(CMakeCommand(path, line, lname, words, expanded, source_dir))
            flat = [v for vs in expanded[1:] for v in vs]
            if lname in ("if", "foreach", "while", "function", "macro"):
                depth += 1
            elif lname in ("endif", "endforeach", "endwhile", "endfunction", "endmacro"):
                depth = max(0, depth - 1)
            if lname == "set" and words:
                vals = []
                for w, vs in zip(words[1:], expanded[1:]):
                    if w in ("CACHE", "PARENT_SCOPE"):
                        break
                    vals.extend(vs)
                if depth:
                    vals = values.get(words[0], []) + vals
                values[words[0]] = vals or [""]
            elif lname == "list" and len(words) > 2 and words[0] in ("APPEND", "PREPEND"):
                values[words[1]] = values.get(words[1], []) + flat[1:]
            elif lname == "foreach" and words:
                items = []
                if len(words) > 1 and words[1] == "IN":
                    mode = None
                    for w, vs in zip(words[2:], expanded[2:]):
                        if w in ("LISTS", "ITEMS"):
                            mode = w
                        elif mode == "LISTS":
                            items.extend(values.get(w, []))
                        else:
                            items.extend(vs)
                else:
                    items = flat
                values[words[0]] = items
            elif lname == "file" and len(words) > 2 and words[0] in ("GLOB", "GLOB_RECURSE"):
                found = []
                for pattern in flat[1:]:
                    if pattern in ("CONFIGURE_DEPENDS", "LIST_DIRECTORIES", "RELATIVE"):
                        continue
                    full = pattern if os.path.isabs(pattern) else os.path.join(root, source_dir,
                                                                               pattern)
                    rel = normalise(os.path.relpath(full, root))
                    if rel is None:
                        continue
                    found.extend(os.path.join(root, f) for f in self.tree.files
                                 if fnmatch.fnmatchcase(f, rel))
                values[words[1]] = sorted(found)
            elif lname == "include" and words:
                for name_ in expanded[0]:
                    target = self.file_of(name_, source_dir)
                    if target:
                        self.read(target, values, source_dir)
                values["CMAKE_CURRENT_LIST_DIR"] = [os.path.join(root, os.path.dirname(path))]
            elif lname == "add_subdirectory" and words:
                for folder in expanded[0]:
                    full = folder if os.path.isabs(folder) else os.path.join(root, source_dir,
                                                                             folder)
                    rel = normalise(os.path.relpath(full, root))
                    if not rel or rel + "/CMakeLists.txt" not in self.tree.cmake:
                        continue
                    child = dict(values)
                    child["CMAKE_CURRENT_SOURCE_DIR"] = [os.path.join(root, rel)]
                    self.read(rel + "/CMakeLists.txt", child, rel)
        if before is None:
            values.pop("CMAKE_CURRENT_LIST_DIR", None)
        else:
            values["CMAKE_CURRENT_LIST_DIR"] = before
        self.stack.pop()


def cmake_scan(tree):
    if not hasattr(tree, "_cmake_scan"):
        tree._cmake_scan = CMakeScan(tree)
    return tree._cmake_scan


def command_paths(tree, command):
    """(word index, path relative to the root) of each folder or file a
    command's words name inside the tree."""
    for i, (word, vals) in enumerate(zip(command.words, command.values)):
        if "/" not in word and "${" not in word and "$<" not in word:
            continue
        for v in vals:
            # Relative folders are taken from the current source folder.
            full = v if os.path.isabs(v) else os.path.join(tree.root, command.source_dir, v)
            rel = normalise(os.path.relpath(full, tree.root))
            if rel:
                yield i, rel


def cmake_paths(tree, path):
    """(line, path relative to the root, source folder) of each folder or
    file a CMake file builds from (include directories, sources), as every
    reading of the file saw it."""
    seen = set()
    for command in cmake_scan(tree).commands.get(path, []):
        if command.name in CMAKE_NOT_PATHS:
            continue
        for _, rel in command_paths(tree, command):
            key = (command.line, rel, command.source_dir)
            if key not in seen:
                seen.add(key)
                yield key


# --- The rules -------------------------------------------------------------------

def rule_private_include(tree):
    """Include paths into another deliverable's src/ or tests/."""
    for path in tree.sources:
        mine = deliverable(path)
        here = os.path.dirname(path)
        for line, _, name in includes(tree, path):
            if "src/" not in name and "tests/" not in name:
                continue
            for base in (here, ""):
                target = normalise(os.path.join(base, name))
                if target and tree.exists(target):
                    owner = private_part(target)
                    if owner is not None and owner != mine:
                        yield (path, line, "includes %s from the private folders of %s"
                               % (name, owner))
                    break
    # A CMake file builds the deliverables at and below its own folder
    # (Program/CMakeLists.txt declares the core's and the loaders' libraries).
    for path in tree.cmake:
        mine = deliverable(path)
        for line, folder, here in cmake_paths(tree, path):
            owner = private_part(folder)
            if owner is not None and owner != mine and not within(owner, here):
                yield (path, line, "%s is in the private folders of %s" % (folder, owner))


def rule_relative_include(tree):
    """Relative includes that leave the including file's deliverable."""
    for path in tree.sources:
        mine = deliverable(path)
        here = os.path.dirname(path)
        for line, _, name in includes(tree, path):
            if not name.startswith("../"):
                continue
            target = normalise(os.path.join(here, name))
            if target is None or deliverable(target) != mine:
                yield (path, line, "relative include %s leaves %s" % (name, mine))


def rule_mainframe(tree):
    """MainFrame.h outside the frame room and the program's main. The other
    rooms reach the frame through signals or small interfaces; the tests and
    benchmarks that drive the whole window may hold the frame itself."""
    for path in tree.sources:
        if path.startswith("Program/app/frame/") or path == "Program/app/main.cpp":
            continue
        if re.search(r"(^|/)(tests|testing)/|^bench/", path):
            continue
        for line, _, name in includes(tree, path):
            if os.path.basename(name) == "MainFrame.h":
                yield path, line, "includes MainFrame.h outside Program/app/frame/"


def rule_os_headers(tree):
    """Operating-system headers in shipped code outside platform/."""
    for path in tree.sources:
        if OS_HEADERS_ALLOWED.search(path):
            continue
        for line, kind, name in includes(tree, path):
            if kind == "<" and OS_HEADERS.match(name):
                yield (path, line, "includes the operating-system header <%s>: only platform/ "
                       "calls the system (vyplat/System.h)" % name)


def rule_commands(tree):
    """Command numbers outside the command table."""
    for path in tree.sources:
        if COMMAND_TABLE.match(path) or path == COMMAND_TABLE_TEST:
            continue
        for number, line in enumerate(code_lines(tree, path), 1):
            code = re.sub(r'"(?:\\.|[^"\\])*"', '""', line)
            for m in COMMAND_REF.finditer(code):
                yield (path, number, "command number cmd::%s outside the command table "
                       "(run commands by name)" % m.group(1))
            for m in COMMAND_NUMBER.finditer(code):
                yield (path, number, "command number in %s outside the command table" % m.group(0))
            if COMMAND_NAMESPACE.search(code):
                yield (path, number, "the command numbers taken in whole (using namespace cmd) "
                       "outside the command table")


def rule_gs_view(tree):
    """graphics/gs/ including headers of graphics/view/."""
    view = set()
    gs = set()
    for f in tree.files:
        if f.startswith("graphics/view/") and f.endswith((".h", ".hpp")):
            view.add(os.path.basename(f))
        elif f.startswith("graphics/gs/") and f.endswith((".h", ".hpp")):
            gs.add(os.path.basename(f))
    for path in tree.sources:
        if not path.startswith("graphics/gs/"):
            continue
        here = os.path.dirname(path)
        for line, _, name in includes(tree, path):
            target = normalise(os.path.join(here, name))
            base = os.path.basename(name)
            if (target and target.startswith("graphics/view/")) or name.startswith("view/") \
                    or (base in view and base not in gs):
                yield path, line, "graphics/gs/ includes %s of graphics/view/" % name
    for path in tree.cmake:
        if not path.startswith("graphics/gs/"):
            continue
        for line, folder, _ in cmake_paths(tree, path):
            if folder == "graphics/view" or folder.startswith("graphics/view/"):
                yield path, line, "graphics/gs/ builds from %s" % folder


def rule_areas(tree):
    """Strandel areas including areas their sources.cmake does not declare."""
    script = os.path.join(tree.root, "tools", "check-areas.sh")
    if not os.path.isfile(script):
        return
    run = subprocess.run(["bash", script], cwd=tree.root, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT)
    if run.returncode != 0:
        text = run.stdout.decode("utf-8", "replace").strip() or "failed"
        for l in text.split("\n"):
            m = re.match(r"^([^:\s]+):(\d+):\s*(.*)$", l)
            if m:
                yield m.group(1), int(m.group(2)), m.group(3)
            else:
                yield "tools/check-areas.sh", 0, l


EXPORT_MACRO = re.compile(r"\b[A-Z][A-Z0-9]*(?:_[A-Z0-9]+)*_API\b")
HEADER_EXT = (".h", ".hpp", ".inl")


def rule_private_export(tree):
    """Export macros in private headers (a deliverable's src/). A library
    builds with hidden visibility, so what a header marks is its surface;
    a private header marking a declaration makes a surface nobody sees."""
    for path in tree.sources:
        if not path.endswith(HEADER_EXT) or "src" not in path.split("/")[:-1]:
            continue
        if private_part(path) is None:
            continue
        found = None
        for number, line in enumerate(code_lines(tree, path), 1):
            if line.lstrip().startswith("#"):
                continue
            code = re.sub(r'"(?:\\.|[^"\\])*"', '""', line)
            m = EXPORT_MACRO.search(code)
            if m:
                found = (number, m.group(0))
                break
        if found:
            yield (path, found[0], "private header exports a declaration (%s): declare the "
                   "library's surface in include/, or leave the macro off" % found[1])


# The shell's rooms: their headers are the shell's own (Program/app/CMakeLists.txt
# gives them to the shell, the program and the shell's tests); other programs
# take them through the shell's test-support library.
SHELL_ROOMS = ("shell", "frame", "view", "panes", "dialogs", "document", "commands")


def shell_room(path):
    parts = path.split("/")
    return len(parts) >= 3 and parts[:2] == ["Program", "app"] and parts[2] in SHELL_ROOMS


def rule_shell_rooms(tree):
    """The shell's rooms named outside Program/app: an include folder or a
    source of a CMake file, or an include path, into one of them."""
    for path in tree.cmake:
        if within(path, "Program/app"):
            continue
        for line, folder, _ in cmake_paths(tree, path):
            if shell_room(folder):
                yield (path, line, "names the shell's room %s outside Program/app (take the "
                       "shell's test-support library through TEST_DEPS)" % folder)
    for path in tree.sources:
        if within(path, "Program/app"):
            continue
        here = os.path.dirname(path)
        for line, _, name in includes(tree, path):
            if "/" not in name:
                continue
            for base in (here, ""):
                target = normalise(os.path.join(base, name))
                if target and tree.exists(target):
                    if shell_room(target):
                        yield (path, line, "includes %s from the shell's rooms outside "
                               "Program/app" % name)
                    break


def rule_shell_order(tree):
    """A room of the shell including a header of a room above it: the rooms'
    order is tools/shell-arrows.sh's (this checker's own copy, run over the
    tree), which names each include that runs back up as file:line."""
    if not os.path.isdir(os.path.join(tree.root, "Program", "app")):
        return
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "shell-arrows.sh")
    run = subprocess.run(["bash", script, "--root", tree.root, "--max", "0"],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if run.returncode == 0:
        return
    text = run.stdout.decode("utf-8", "replace")
    places = 0
    for l in text.split("\n"):
        m = re.match(r"^\s+([^:\s]+):(\d+):\s*(.*)$", l)
        if m:
            places += 1
            yield m.group(1), int(m.group(2)), m.group(3) + ", a room above it"
    if not places:
        yield "tools/shell-arrows.sh", 0, text.strip() or "failed"


# The commands that declare a test, a benchmark or a fuzz target, and the
# name of the target each makes of its first word.
TEST_COMMANDS = {"vy_add_gtest": "%s", "vy_add_benchmark": "%s", "vy_add_fuzz": "%s_fuzz"}
TEST_KEYWORDS = {"WINDOW", "SOURCES", "TSAN_SOURCES", "LIBS", "TEST_DEPS", "TIMEOUT", "LABELS",
                 "SMOKE_FILTER"}
LIBRARY_KINDS = {"STATIC", "SHARED", "MODULE", "INTERFACE", "OBJECT", "EXCLUDE_FROM_ALL"}


def keyword_lists(command, keywords):
    """A call's words by keyword: {keyword: [(word index, values)]}."""
    lists = {}
    current = None
    for i, (word, vals) in enumerate(zip(command.words[1:], command.values[1:]), 1):
        if word in keywords:
            current = word
            lists.setdefault(word, [])
        elif current:
            lists[current].append((i, vals))
    return lists


def tree_libraries(tree):
    """The libraries the tree declares, by name, with their deliverable (that
    of their first source in the tree, else of the file that declares them)."""
    libraries = {}
    for path, commands in cmake_scan(tree).commands.items():
        for command in commands:
            if command.name not in ("vy_add_library", "add_library") or not command.values \
                    or len(command.values[0]) != 1:
                continue
            if any(w in ("IMPORTED", "ALIAS") for w in command.words[1:]):
                continue
            owner = None
            for i, rel in command_paths(tree, command):
                if i > 0 and command.words[i] not in LIBRARY_KINDS:
                    owner = deliverable(rel)
                    break
            libraries.setdefault(command.values[0][0],
                                 owner or deliverable(os.path.join(command.source_dir,
                                                                   "CMakeLists.txt")))
    return libraries


def rule_test_deps(tree):
    """A test, benchmark or fuzz target naming another deliverable other than
    through its TEST_DEPS: a library of another deliverable among its LIBS or
    linked to it, or a folder or source of another deliverable given to it."""
    scan = cmake_scan(tree)
    libraries = tree_libraries(tree)
    targets = {}
    for path, commands in scan.commands.items():
        for command in commands:
            form = TEST_COMMANDS.get(command.name)
            if not form or not command.values or len(command.values[0]) != 1:
                continue
            target = form % command.values[0][0]
            lists = keyword_lists(command, TEST_KEYWORDS)
            mine = None
            for i, rel in command_paths(tree, command):
                if any(i == j for j, _ in lists.get("SOURCES", [])):
                    mine = deliverable(rel)
                    break
            mine = mine or deliverable(path)
            targets.setdefault(target, mine)
            for i, vals in lists.get("LIBS", []):
                for lib in vals:
                    if lib in libraries and libraries[lib] != mine:
                        yield (path, command.line, "%s names %s of %s among its LIBS: what a "
                               "test takes from another deliverable goes in its TEST_DEPS"
                               % (target, lib, libraries[lib]))
            for i, rel in command_paths(tree, command):
                if any(i == j for j, _ in lists.get("SOURCES", []) + lists.get("TSAN_SOURCES", [])) \
                        and deliverable(rel) != mine:
                    yield (path, command.line, "%s builds %s of %s" % (target, rel, deliverable(rel)))
    for path, commands in scan.commands.items():
        for command in commands:
            if command.name not in ("target_link_libraries", "target_include_directories",
                                    "target_sources") or not command.values:
                continue
            for target in command.values[0]:
                mine = targets.get(target)
                if mine is None:
                    continue
                if command.name == "target_link_libraries":
                    for vals in command.values[1:]:
                        for lib in vals:
                            if lib in libraries and libraries[lib] != mine:
                                yield (path, command.line, "%s links %s of %s outside its "
                                       "TEST_DEPS" % (target, lib, libraries[lib]))
                    continue
                for i, rel in command_paths(tree, command):
                    if i > 0 and deliverable(rel) != mine and rel.split("/", 1)[0] in TREE_TOPS:
                        yield (path, command.line, "%s is given %s of %s outside its TEST_DEPS"
                               % (target, rel, deliverable(rel)))


RULES = [
    ("private-include", rule_private_include),
    ("relative-include", rule_relative_include),
    ("mainframe", rule_mainframe),
    ("os-headers", rule_os_headers),
    ("commands", rule_commands),
    ("gs-view", rule_gs_view),
    ("areas", rule_areas),
    ("private-export", rule_private_export),
    ("shell-rooms", rule_shell_rooms),
    ("shell-order", rule_shell_order),
    ("test-deps", rule_test_deps),
]


def check(root, pending=(), only=None, quiet=False):
    tree = Tree(root)
    failed = 0
    for name, rule in RULES:
        if only is not None and name not in only:
            continue
        if name in pending:
            if not quiet:
                print("check-layout: %s: left out (VY_LAYOUT_PENDING)" % name)
            continue
        allowed = [a.split("|") for a in ALLOWED]
        seen = set()
        for path, line, message in rule(tree):
            if any(a[0] == path and a[1] == name and (len(a) < 4 or a[2] in message)
                   for a in allowed):
                continue
            if (path, line, message) in seen:
                continue
            seen.add((path, line, message))
            if not quiet:
                print("%s:%d: [%s] %s" % (path, line, name, message))
            failed += 1
    return tree, failed


# --- Self-test -------------------------------------------------------------------

def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as fh:
            fh.write(text)


# A tree that keeps every rule, including the near misses each rule must let
# pass: a deliverable's own src/ from its tests, its own relative includes,
# a testing/ library of another deliverable, platform's system headers, a
# command name, the command table's own numbers, gs/'s own headers.
CLEAN = {
    "CMakeLists.txt":
        "include(VyPaths)\nadd_subdirectory(Code/Strandel)\nadd_subdirectory(bench)\n",
    "cmake/VyPaths.cmake": "set(VY_KERNEL_TESTING ${CMAKE_SOURCE_DIR}/Code/Strandel/testing)\n",
    "Program/CMakeLists.txt":
        "add_library(Core STATIC core/src/Utilities.cpp)\n"
        "target_include_directories(Core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/src\n"
        "  PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/core/include>\n"
        "  $<INSTALL_INTERFACE:include>)\n",
    "Program/core/CMakeLists.txt": "vy_add_gtest(CoreTests SOURCES tests/config_test.cpp LIBS Core)\n",
    "Code/Strandel/CMakeLists.txt":
        "include(src/engine/sources.cmake)\n"
        "vy_add_library(Strandel SOURCES src/engine/Mesh.cpp)\n"
        "add_library(StrandelTesting STATIC testing/Fixtures.cpp)\n"
        "vy_add_gtest(StrandelTests SOURCES tests/engine/mesh_test.cpp LIBS Strandel StrandelTesting)\n"
        "target_include_directories(StrandelTests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)\n",
    "Code/Strandel/src/engine/sources.cmake":
        "target_include_directories(T PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../tests/base)\n",
    "Code/Strandel/src/engine/Mesh.h": "#pragma once\n",
    "Code/Strandel/tests/base/fixtures.h": "#pragma once\n",
    "Code/Strandel/tests/engine/mesh_test.cpp":
        '#include "../../src/engine/Mesh.h"\n#include "../base/fixtures.h"\n',
    "Code/Strandel/testing/StrandelFixtures.h": "#pragma once\n",
    "bench/CMakeLists.txt": "include(strandel.cmake)\n",
    "bench/strandel.cmake":
        "target_include_directories(B PRIVATE ${VY_KERNEL_TESTING})\n"
        "vy_add_benchmark(StrandelBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/strandel_bench.cpp\n"
        "  LIBS Eigen3::Eigen TEST_DEPS Strandel StrandelTesting)\n",
    "bench/view.cmake":
        "vy_add_benchmark(ViewBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/view_bench.cpp\n"
        "  TEST_DEPS ShellTesting)\n",
    "Program/app/CMakeLists.txt":
        "set(ROOMS ${CMAKE_CURRENT_SOURCE_DIR}/view ${CMAKE_CURRENT_SOURCE_DIR}/panes)\n"
        "add_library(ShellTesting INTERFACE)\n"
        "target_include_directories(ShellTesting INTERFACE ${ROOMS})\n",
    "Program/app/view/ModelView.h": "#pragma once\n",
    "bench/strandel_bench.cpp":
        '#include "StrandelFixtures.h"\n// #include "../Code/Strandel/src/engine/Mesh.h"\n',
    "platform/src/System.cpp": "#include <unistd.h>\n#include <sys/stat.h>\n",
    "Program/core/tests/config_test.cpp": "#include <unistd.h>\n",
    "Program/app/frame/MainFrame.h": "#pragma once\n",
    "Program/app/frame/Ribbon.cpp": '#include "MainFrame.h"\n',
    "Program/app/main.cpp": '#include "MainFrame.h"\n',
    "Program/app/shell/CommandTable.h": "enum Id { kViewTop = 32774 };\n",
    "Program/app/commands/ViewHandlers.cpp": "int a = cmd::kViewTop;\n",
    "Program/app/tests/command_table_test.cpp": "int b = cmd::kViewTop;\n",
    "Program/app/tests/ProgramHarness.h": '#include "MainFrame.h"\n',
    "Program/app/tests/view_test.cpp":
        'void f() { frame->runCommand("view.top"); } // not cmd::kViewTop\n',
    "graphics/gs/include/GsNode.h": "#pragma once\n",
    "graphics/gs/src/GsNode.cpp": '#include "GsNode.h"\n#include "Shared.h"\n',
    "graphics/gs/include/Shared.h": "#pragma once\n",
    "graphics/view/include/Shared.h": "#pragma once\n",
    "graphics/view/include/View.h": "#pragma once\n",
    "graphics/view/tests/view_test.cpp": '#include "../../gs/src/GsNode.cpp"\n',
    "Code/Strandel/include/Mesh3d.h":
        '#include "StrandelExport.h"\nclass STRANDEL_API Mesh3d {};\n',
    "Code/Strandel/src/engine/Store.h":
        '#pragma once\n#include "StrandelExport.h"\n'
        '// was: class STRANDEL_API Store\nclass Store {};\n'
        'const char* kName = "STRANDEL_API";\n',
}

# Per rule: files added to the clean tree that break it, and the place the
# rule must name.
BROKEN = {
    "private-include": [
        ({"bench/strandel_bench.cpp": '#include "Code/Strandel/src/engine/Mesh.h"\n'},
         "bench/strandel_bench.cpp:1"),
        ({"bench/strandel.cmake":
              "set(_s ${CMAKE_SOURCE_DIR}/Code/Strandel)\n"
              "target_include_directories(B PRIVATE\n  ${_s}/src/engine)\n"},
         "bench/strandel.cmake:2"),
        ({"Program/core/CMakeLists.txt":
              "foreach(part engine trimesh)\n"
              "  target_include_directories(C PRIVATE ${CMAKE_SOURCE_DIR}/Code/Strandel/src/${part})\n"
              "endforeach()\n"},
         "Program/core/CMakeLists.txt:2"),
        ({"Program/sitedata/CMakeLists.txt":
              "target_include_directories(S PRIVATE ../../Code/Strandel/tests/base)\n"},
         "Program/sitedata/CMakeLists.txt:1"),
        ({"Program/CMakeLists.txt": "add_library(Core core/src/Utilities.cpp)\n",
          "Program/sitedata/CMakeLists.txt":
              "add_library(S STATIC src/S.cpp ../core/src/Utilities.cpp)\n"},
         "Program/sitedata/CMakeLists.txt:1"),
        ({"plugins/timeaxis/CMakeLists.txt":
              "vy_add_gtest(T\n  SOURCES t.cpp ${CMAKE_SOURCE_DIR}/libs/timeaxis/tests/s.cpp)\n"},
         "plugins/timeaxis/CMakeLists.txt:1"),
        # Written as a generator expression, plain and inside a condition.
        ({"bench/strandel.cmake":
              "target_include_directories(B PRIVATE\n"
              "  $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/Code/Strandel/src/engine>)\n"},
         "bench/strandel.cmake:1"),
        ({"Program/sitedata/CMakeLists.txt":
              "target_include_directories(S PRIVATE\n"
              "  $<$<CONFIG:Debug>:../../Code/Strandel/tests/base>)\n"},
         "Program/sitedata/CMakeLists.txt:1"),
        # Passed through a variable that another CMake file sets: a module the
        # top level includes, and the top level itself for a subfolder.
        ({"cmake/VyPaths.cmake":
              "set(VY_KERNEL_TESTING ${CMAKE_SOURCE_DIR}/Code/Strandel/src/engine)\n"},
         "bench/strandel.cmake:1"),
        ({"CMakeLists.txt":
              "include(VyPaths)\nset(ENGINE ${CMAKE_SOURCE_DIR}/Code/Strandel/src)\n"
              "add_subdirectory(Code/Strandel)\nadd_subdirectory(bench)\n"
              "add_subdirectory(Program/core)\n",
          "Program/core/CMakeLists.txt":
              "vy_add_gtest(CoreTests SOURCES tests/config_test.cpp LIBS Core)\n"
              "target_include_directories(CoreTests PRIVATE ${ENGINE}/engine)\n"},
         "Program/core/CMakeLists.txt:2"),
    ],
    "shell-rooms": [
        # The benchmarks' copy of the shell's room list.
        ({"bench/view.cmake":
              "vy_add_benchmark(ViewBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/view_bench.cpp)\n"
              "foreach(room shell view)\n"
              "  target_include_directories(ViewBench PRIVATE ${PROJECT_SOURCE_DIR}/Program/app/${room})\n"
              "endforeach()\n"},
         "bench/view.cmake:3"),
        ({"fuzz/view.cmake":
              "target_include_directories(V PRIVATE\n"
              "  $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/Program/app/panes>)\n"},
         "fuzz/view.cmake:1"),
        ({"Program/sitedata/tests/cut_test.cpp": '#include "../../app/view/ModelView.h"\n'},
         "Program/sitedata/tests/cut_test.cpp:1"),
    ],
    "shell-order": [
        # The panes asking the document, a room above them, for the model's
        # entities.
        ({"Program/app/document/Document.h": "#pragma once\n",
          "Program/app/panes/TreeController.cpp":
              '#include "CommandTable.h"\n#include "Document.h"\n'},
         "Program/app/panes/TreeController.cpp:2"),
    ],
    "test-deps": [
        ({"bench/strandel.cmake":
              "vy_add_benchmark(StrandelBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/strandel_bench.cpp\n"
              "  LIBS Strandel Eigen3::Eigen)\n"},
         "bench/strandel.cmake:1"),
        ({"fuzz/mesh.cmake":
              "vy_add_fuzz(mesh SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mesh_fuzz.cpp\n"
              "  TEST_DEPS StrandelTesting)\n"
              "target_link_libraries(mesh_fuzz PRIVATE Strandel)\n"},
         "fuzz/mesh.cmake:3"),
        ({"Program/core/CMakeLists.txt":
              "vy_add_gtest(CoreTests SOURCES tests/config_test.cpp LIBS Core)\n"
              "target_include_directories(CoreTests PRIVATE ${CMAKE_SOURCE_DIR}/Code/Strandel/testing)\n"},
         "Program/core/CMakeLists.txt:2"),
        ({"Program/sitedata/CMakeLists.txt":
              "set(kernel Strandel)\nvy_add_gtest(SiteTests SOURCES tests/s_test.cpp LIBS ${kernel})\n"},
         "Program/sitedata/CMakeLists.txt:2"),
        ({"Program/sitedata/CMakeLists.txt":
              "vy_add_gtest(SiteTests\n"
              "  SOURCES tests/s_test.cpp ${CMAKE_SOURCE_DIR}/bench/strandel_bench.cpp)\n"},
         "Program/sitedata/CMakeLists.txt:1"),
        # The shell's test-support library names its rooms for the
        # benchmarks; the shell itself among a benchmark's LIBS is named so.
        ({"bench/view.cmake":
              "vy_add_benchmark(ViewBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/view_bench.cpp\n"
              "  LIBS Shell)\n",
          "Program/app/CMakeLists.txt": "vy_add_library(Shell SOURCES shell/ShellApp.cpp)\n"},
         "bench/view.cmake:1"),
    ],
    "relative-include": [
        ({"fuzz/mesh_fuzz.cpp": '#include "../Code/Strandel/testing/StrandelFixtures.h"\n'},
         "fuzz/mesh_fuzz.cpp:1"),
        ({"Program/loaders/tests/monitoring_test.cpp":
              '\n#include "../../sitedata/tests/workbook_fixtures.h"\n'},
         "Program/loaders/tests/monitoring_test.cpp:2"),
    ],
    "mainframe": [
        ({"Program/app/panes/TreePane.cpp": '#include "frame/MainFrame.h"\n'},
         "Program/app/panes/TreePane.cpp:1"),
        ({"Program/app/dialogs/ProgressDialog.cpp": "#include <MainFrame.h>\n"},
         "Program/app/dialogs/ProgressDialog.cpp:1"),
    ],
    "os-headers": [
        ({"Code/Strandel/src/engine/Delaunay.cpp": "#include <vector>\n#include <malloc.h>\n"},
         "Code/Strandel/src/engine/Delaunay.cpp:2"),
        ({"Program/app/document/Document.cpp": "#include <sys/mman.h>\n"},
         "Program/app/document/Document.cpp:1"),
        ({"plugins/scrivel/src/Writer.cpp": "  #  include <unistd.h>\n"},
         "plugins/scrivel/src/Writer.cpp:1"),
    ],
    "commands": [
        ({"Program/app/tests/view_test.cpp": "void f() {\n  frame->runCommand(cmd::kViewTop);\n}\n"},
         "Program/app/tests/view_test.cpp:2"),
        ({"Program/app/panes/Pane.cpp": "void g() { frame->runCommand(32774); }\n"},
         "Program/app/panes/Pane.cpp:1"),
        ({"bench/view_bench.cpp": "cmd::Id id;\n"}, "bench/view_bench.cpp:1"),
        ({"Program/app/shell/Looks.cpp": "void h() {\n  using namespace cmd;\n}\n"},
         "Program/app/shell/Looks.cpp:2"),
    ],
    "gs-view": [
        ({"graphics/gs/src/GsNode.cpp": '#include "GsNode.h"\n#include "View.h"\n'},
         "graphics/gs/src/GsNode.cpp:2"),
        ({"graphics/gs/src/Other.cpp": '#include "../../view/include/Shared.h"\n'},
         "graphics/gs/src/Other.cpp:1"),
        ({"graphics/gs/gs.cmake":
              "target_include_directories(G PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../view/src)\n"},
         "graphics/gs/gs.cmake:1"),
    ],
    "private-export": [
        ({"Code/Strandel/src/engine/Store.h":
              '#pragma once\n#include "StrandelExport.h"\n\nclass STRANDEL_API Store {};\n'},
         "Code/Strandel/src/engine/Store.h:4"),
        ({"framework/database/src/imp/Record.hpp":
              "namespace vy {\nORVANDELIX_API unsigned packThreads();\n}\n"},
         "framework/database/src/imp/Record.hpp:2"),
        ({"platform/src/Wide.h": "#pragma once\nVYPLAT_API int wideLength();\n"},
         "platform/src/Wide.h:2"),
        # The engine's implementation headers, which once exported what their
        # tests reach, are held to the rule like any other; a database header
        # that is not on the allowed list as well.
        ({"Code/Strandel/src/engine/CQnMeshData.h":
              '#pragma once\n#include "StrandelExport.h"\n\nnamespace QmdTriMesh {\n'
              'class STRANDEL_API CQnMeshData {};\n}\n'},
         "Code/Strandel/src/engine/CQnMeshData.h:5"),
        ({"Code/Strandel/src/trimesh/MeshEngineBridge.h":
              "#pragma once\nSTRANDEL_API bool refreshMesh();\n"},
         "Code/Strandel/src/trimesh/MeshEngineBridge.h:2"),
        ({"framework/database/src/imp/VyDbImpTables.h":
              "#pragma once\nclass ORVANDELIX_API VyDbImpTables {};\n"},
         "framework/database/src/imp/VyDbImpTables.h:2"),
    ],
    "areas": [
        ({"tools/check-areas.sh":
              'echo "Code/Strandel/src/base/Point.cpp:3: base includes engine"; exit 1\n'},
         "Code/Strandel/src/base/Point.cpp:3"),
    ],
}


def run_rule(root, name):
    import io
    import contextlib
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        _, failed = check(root, only={name})
    return failed, out.getvalue()


# vy_add_gtest's TEST_DEPS, configured in a small project: the test-support
# and public libraries pass, anything else stops the configuration.
TEST_DEPS_PROJECT = """cmake_minimum_required(VERSION 3.21)
project(testdeps CXX)
list(APPEND CMAKE_MODULE_PATH "%(cmake)s")
include(VyTesting)
include(VyLibrary)
file(WRITE ${CMAKE_BINARY_DIR}/a.cpp "int a() { return 1; }\\n")
vy_add_library(Public SOURCES ${CMAKE_BINARY_DIR}/a.cpp)
vy_add_library(Plugin MODULE SOURCES ${CMAKE_BINARY_DIR}/a.cpp)
add_library(Helper STATIC ${CMAKE_BINARY_DIR}/a.cpp)
add_library(Fixture STATIC ${CMAKE_BINARY_DIR}/a.cpp)
vy_test_support(Fixture)
vy_add_gtest(T SOURCES ${CMAKE_BINARY_DIR}/a.cpp TEST_DEPS Public LaterTesting Fixture ${DEP})
vy_add_benchmark(B SOURCES ${CMAKE_BINARY_DIR}/a.cpp TEST_DEPS Public Fixture ${DEP})
# Declared after the test that names it.
add_library(LaterTesting INTERFACE)
"""


def self_test_test_deps(tmp):
    src = os.path.join(tmp, "testdeps")
    os.makedirs(src)
    cmake_dir = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake")
    with open(os.path.join(src, "CMakeLists.txt"), "w") as fh:
        fh.write(TEST_DEPS_PROJECT % {"cmake": os.path.abspath(cmake_dir)})
    bad = 0
    for dep, accepted in (("", True), ("Helper", False), ("Plugin", False), ("Nowhere", False)):
        run = subprocess.run(["cmake", "-S", src, "-B", os.path.join(tmp, "td-" + (dep or "ok")),
                              "-DDEP=" + dep], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        said = run.stdout.decode("utf-8", "replace")
        if accepted and run.returncode != 0:
            print("self-test: TEST_DEPS refuses public and test-support libraries:\n" + said)
            bad += 1
        elif not accepted and (run.returncode == 0 or "T: TEST_DEPS " + dep not in said
                               or "B: TEST_DEPS " + dep not in said):
            print("self-test: TEST_DEPS of a test or a benchmark accepts %s" % dep)
            bad += 1
    return bad


def self_test():
    bad = 0
    with tempfile.TemporaryDirectory(prefix="check-layout-") as tmp:
        clean = os.path.join(tmp, "clean")
        write_tree(clean, CLEAN)
        for name, _ in RULES:
            failed, out = run_rule(clean, name)
            if failed:
                print("self-test: %s reports the clean tree:\n%s" % (name, out))
                bad += 1
        for name, cases in BROKEN.items():
            for i, (files, where) in enumerate(cases):
                root = os.path.join(tmp, "%s-%d" % (name, i))
                tree = dict(CLEAN)
                tree.update(files)
                write_tree(root, tree)
                failed, out = run_rule(root, name)
                if not failed or (where + ":") not in out:
                    print("self-test: %s misses %s (said: %r)" % (name, where, out))
                    bad += 1
        bad += self_test_test_deps(tmp)
        for name, _ in RULES:
            if name not in BROKEN:
                print("self-test: %s has no broken tree" % name)
                bad += 1
    if bad:
        print("check-layout self-test: %d failures" % bad)
        return 1
    print("check-layout self-test: every rule reports its %d broken trees, TEST_DEPS refuses "
          "what it must" % sum(len(cases) for cases in BROKEN.values()))
    return 0


def main(argv):
    if "--self-test" in argv:
        return self_test()
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    pending = set(os.environ.get("VY_LAYOUT_PENDING", "").split())
    unknown = pending - {n for n, _ in RULES}
    if unknown:
        print("check-layout: unknown rules in VY_LAYOUT_PENDING: %s" % " ".join(sorted(unknown)))
        return 2
    tree, failed = check(root, pending)
    if failed:
        print("check-layout: %d places break the layering rules (README, Conventions)" % failed)
        return 1
    print("check-layout: %d sources and %d CMake files keep the layering rules"
          % (len(tree.sources), len(tree.cmake)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
