"""Drives the real Windows program under Wine as a person would.

The test command (scripts/test.sh) provides a display (DISPLAY), a Wine prefix
with a virtual desktop (WINEPREFIX) and the Windows build folder (GT_BUILD).
Each test gets its own folders, with spaces and accented letters in their
names, handed to the program through our launcher since Wine sets
LOCALAPPDATA, USERPROFILE and USERNAME from its own profile.
"""

import collections
import datetime
import os
import shutil
import subprocess
import tempfile
import time
import unittest

BUILD = os.environ.get("GT_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build", "windows"))
PROGRAM = os.path.join(BUILD, "src", "gravador-tavu.exe")
LAUNCH = os.path.join(BUILD, "tests", "tools", "gt-launch.exe")
PROBE = os.path.join(BUILD, "tests", "tools", "gt-probe.exe")
CAPTION = "Gravador Tavu"
# The notification area of the virtual desktop's taskbar (1280x720): the
# only icon in it stands at its right end.
TRAY_ICON = (1268, 710)
USER = "José Tavu"


def windows_path(path):
    """A Linux path as Wine's Z: drive shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine(*args, timeout=60, check=False):
    return subprocess.run(["wine", *args], capture_output=True, timeout=timeout, check=check)


def wait_for(predicate, timeout=60.0, step=0.2, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    raise AssertionError(f"timed out waiting for {what}")


def read(path, default=None):
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-8")
    except FileNotFoundError:
        return default


def wine_processes(name):
    """(pid, program) of the running processes of this Wine prefix whose
    program file is `name`, without regard to case. Wine runs each Windows
    process as a Linux one; other prefixes may run copies of their own."""
    prefix = ("WINEPREFIX=" + os.environ.get("WINEPREFIX", "")).encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                program = f.read().split(b"\0")[0].decode("utf-8", "replace")
            with open(f"/proc/{entry}/environ", "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue
        if program.replace("/", "\\").rsplit("\\", 1)[-1].lower() == name.lower() and prefix in environment:
            found.append((int(entry), program))
    return found


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True, timeout=30)


class Desktop:
    """The Wine virtual desktop: windows, buttons and screenshots."""

    @staticmethod
    def window(title=CAPTION):
        """The window's buttons by text as {text: (x, y)}, or None."""
        try:
            r = wine(PROBE, "window", title, timeout=20)
        except subprocess.TimeoutExpired:
            return None  # a busy machine: the caller asks again
        if r.returncode != 0:
            return None
        buttons = {}
        for line in r.stdout.decode("utf-8", "replace").splitlines():
            parts = line.split("\t")
            if parts[0] == "button":
                buttons[parts[1]] = (int(parts[2]), int(parts[3]))
        return buttons

    @staticmethod
    def window_rect(title):
        """The window's (left, top, right, bottom) on the desktop, or None."""
        try:
            r = wine(PROBE, "window", title, timeout=20)
        except subprocess.TimeoutExpired:
            return None
        for line in r.stdout.decode("utf-8", "replace").splitlines() if r.returncode == 0 else []:
            parts = line.split("\t")
            if parts[0] == "window":
                return tuple(int(p) for p in parts[1:5])
        return None

    @staticmethod
    def window_text(title=CAPTION):
        try:
            r = wine(PROBE, "text", title, timeout=20)
        except subprocess.TimeoutExpired:
            return None
        return r.stdout.decode("utf-8", "replace") if r.returncode == 0 else None

    @classmethod
    def click_button(cls, text, title=CAPTION, timeout=30):
        buttons = wait_for(lambda: cls.window(title), timeout, what=f"window {title!r}")
        x, y = buttons[text]
        xdotool("mousemove", x, y, "click", 1)

    @staticmethod
    def click(x, y, button=1):
        xdotool("mousemove", x, y, "click", button)

    @staticmethod
    def menu():
        """The open popup menu's rectangle (left, top, right, bottom), or None."""
        try:
            r = wine(PROBE, "menu", timeout=20)
        except subprocess.TimeoutExpired:
            return None
        if r.returncode != 0:
            return None
        for line in r.stdout.decode("utf-8", "replace").splitlines():
            parts = line.split("\t")
            if parts[0] == "menu":
                return tuple(int(p) for p in parts[1:5])
        return None

    @staticmethod
    def tray_icon():
        """Where our icon sits in the taskbar's notification area."""
        return TRAY_ICON

    @classmethod
    def open_tray_menu(cls, button=3, timeout=60):
        """Clicks the tray icon as a person would and waits for the menu."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            x, y = cls.tray_icon()
            xdotool("mousemove", x, y, "click", button)
            try:
                return wait_for(cls.menu, timeout=5, what="tray menu")
            except AssertionError:
                xdotool("key", "Escape")
        raise AssertionError("the tray menu did not open")

    @classmethod
    def read_open_menu(cls, box):
        """What the open menu shows, measured on the screen: the state whose
        layout it has and where each of its items is. None when the picture
        fits no state's layout (a tooltip over it, still being drawn)."""
        # The pointer off the menu and off the icon: a lit item or the icon's
        # tooltip would hide rows.
        xdotool("mousemove", max(box[0] - 80, 0), max(box[1] - 80, 0))
        time.sleep(0.4)
        rows = menu_rows(grab(box))
        for state in VISIBILITY:
            items = match_layout(rows, menu_layout(state))
            if items is not None:
                return Menu(box, state, {text: (box[0] + 30, box[1] + y) for text, y in items.items()})
        return None

    @classmethod
    def wait_menu_layout(cls, state, timeout=60):
        """Opens the menu until it shows the state's layout (the status
        callback may still be on its way); leaves it open and returns what it
        shows (a Menu), whichever state that is when the time runs out."""
        deadline = time.monotonic() + timeout
        while True:
            box = cls.open_tray_menu()
            menu = cls.read_open_menu(box)
            if (menu is not None and menu.state == state) or time.monotonic() > deadline:
                return menu or Menu(box, None, {})
            cls.close_menu()
            time.sleep(1)

    @staticmethod
    def close_menu():
        xdotool("key", "Escape")
        time.sleep(0.5)

    @classmethod
    def click_menu_item(cls, text, state):
        """Opens the tray menu and clicks the item. Another process cannot read
        a Wine menu's items, so their places are measured on the screen, where
        the rows between the separators also tell the state the menu is in."""
        menu = cls.wait_menu_layout(state)
        if menu.state != state:
            cls.close_menu()
            raise AssertionError(f"the menu shows {menu.state or 'no known'} layout, not {state} "
                                 f"{menu_layout(state)}: {cls.screenshot('menu-unexpected')}")
        if text not in menu.items:
            cls.close_menu()
            raise AssertionError(f"{text!r} is not shown in the {state} menu")
        x, y = menu.items[text]
        xdotool("mousemove", x, y)  # the icon's tooltip goes away
        time.sleep(0.5)
        clicked = time.monotonic()
        xdotool("click", 1)
        return clicked  # just before the click was sent

    @staticmethod
    def screenshot(name):
        folder = os.environ.get("GT_SHOTS", os.path.join(BUILD, "shots"))
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name + ".png")
        subprocess.run(["import", "-window", "root", path], timeout=30)
        return path


# The tray menu: which items each state shows (None is a separator).
PAUSES = ["Pausar 15 minutos", "Pausar 1 hora", "Pausar até amanhã às 8h"]
VISIBILITY = {  # state: (pause items, "Ligar agora", "Desligar", "Fechar o Gravador")
    "recording": (True, False, True, False),
    "paused": (False, True, True, False),
    "off": (False, True, False, True),
}
Menu = collections.namedtuple("Menu", "box state items")  # items: {text: (x, y) to click}


# The items after the second separator, before "Fechar o Gravador".
TAIL = ["Gravar o microfone", "Abrir a pasta das gravações", "Ver o relatório de hoje", "Ver a semana", "Procurar…",
        "Apagar…", "Configurações…"]


def menu_layout(state, tail=TAIL):
    pause, turn_on, turn_off, quit_ = VISIBILITY[state]
    items = ["status", None] + (PAUSES if pause else []) + (["Ligar agora"] if turn_on else [])
    items += (["Desligar"] if turn_off else []) + [None] + tail
    return items + (["Fechar o Gravador"] if quit_ else [])


def grab(box):
    """The screen inside box as (width, height, rows of (r, g, b) pixels)."""
    left, top, right, bottom = box
    width, height = right - left, bottom - top
    raw = subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{left}+{top}", "+repage",
                          "-depth", "8", "rgb:-"], capture_output=True, timeout=30, check=True).stdout
    return picture(raw, width, height)


def picture_file(path):
    """An image file as grab() gives the screen."""
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True, timeout=30,
                          check=True).stdout.split()
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, timeout=30,
                         check=True).stdout
    return picture(raw, int(size[0]), int(size[1]))


def picture(raw, width, height):
    if len(raw) != width * height * 3:
        raise AssertionError(f"a picture of {len(raw)} bytes for {width}x{height}")
    pixels = [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]
    return width, height, [pixels[y * width:(y + 1) * width] for y in range(height)]


def menu_rows(picture):
    """The menu's picture read top to bottom as a list of ("text", first row,
    last row) and ("separator", row, row), whatever the font, its size and
    the menu style (3D or flat). The background is the commonest colour; a
    separator is a thin line of one other colour across the menu; an item is
    a band of rows with text in them (accents above a letter join its band).
    Empty when an item is lit: its band hides the picture."""
    width, height, rows = picture
    inner = range(4, width - 4)  # inside the menu's frame
    background = collections.Counter(p for row in rows for p in row).most_common(1)[0][0]
    kinds = []
    for y, row in enumerate(rows):
        other = [row[x] for x in inner if row[x] != background]
        if y < 3 or y >= height - 3:
            kinds.append("frame")
        elif len(other) >= 0.9 * len(inner) and len(set(other)) == 1:
            kinds.append("line")
        elif len(other) >= 0.9 * len(inner):
            return []  # a lit item, with its text
        else:
            kinds.append("text" if other else "blank")
    found = []
    for y, kind in enumerate(kinds):
        if kind == "line":
            if found and found[-1][0] == "separator" and found[-1][2] >= y - 2:
                found[-1][2] = y
            else:
                found.append(["separator", y, y])
            if found[-1][2] - found[-1][1] > 3:
                return []  # a lit item's band, not a line
        elif kind == "text":
            if found and found[-1][0] == "text" and found[-1][2] >= y - 3:
                found[-1][2] = y
            else:
                found.append(["text", y, y])
    return [tuple(f) for f in found]


def match_layout(rows, layout):
    """{item text: row of its middle} when the rows have the layout's
    sequence of items and separators, else None."""
    if [kind for kind, _, _ in rows] != ["separator" if item is None else "text" for item in layout]:
        return None
    return {item: (first + last) // 2 for item, (_, first, last) in zip(layout, rows) if item is not None}


class Program:
    """One copy of the program with its own application data and profile."""

    def __init__(self, root, user=USER):
        self.root = root
        self.local = os.path.join(root, "Dados Locais do José")
        self.profile = os.path.join(root, "Perfil do José")
        self.data = os.path.join(self.local, "GravadorTavu")
        self.recordings = os.path.join(self.profile, "Gravador Tavu")
        self.user = user
        self.proc = None

    def environment(self):
        return ["--env", "LOCALAPPDATA=" + windows_path(self.local),
                "--env", "USERPROFILE=" + windows_path(self.profile),
                "--env", "USERNAME=" + self.user]

    def start(self, *args):
        self.proc = subprocess.Popen(["wine", LAUNCH, *self.environment(), "--", PROGRAM, *args],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self.proc

    def run(self, *args, timeout=60):
        """Starts a copy and waits for it to end; returns its exit status."""
        return subprocess.run(["wine", LAUNCH, *self.environment(), "--", PROGRAM, *args],
                              capture_output=True, timeout=timeout).returncode

    def wait(self, timeout=60):
        return self.proc.wait(timeout=timeout)

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def close_request(self):
        """What taskkill without /F does: a close message to the program's windows."""
        wine("taskkill", "/IM", "gravador-tavu.exe")

    def kill(self):
        wine("taskkill", "/F", "/IM", "gravador-tavu.exe")
        if self.proc is not None:
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.kill()

    def file(self, name):
        return os.path.join(self.data, name)

    def log(self):
        return read(self.file("gravador.log"), "")

    def log_messages(self):
        """The log's messages without their date and time."""
        return [line[20:] for line in self.log().splitlines()]

    def journal(self, kind="atividade.txt", day=None):
        day = day or datetime.date.today().isoformat()
        return read(os.path.join(self.recordings, f"{self.user} {day} {kind}"), "")

    def wait_log_prefix(self, prefix, timeout=60):
        wait_for(lambda: any(m.startswith(prefix) for m in self.log_messages()), timeout,
                 what=f"log line {prefix!r}...")

    def wait_log(self, message, timeout=60):
        wait_for(lambda: message in self.log_messages(), timeout, what=f"log line {message!r}")


class ProgramTest(unittest.TestCase):
    """Gives each test a fresh folder and leaves no copy of the program behind;
    a notepad the test starts as self.notepad ends with the test."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="gravador e2e ")
        self.app = Program(self.root)
        self.notepad = None

    def tearDown(self):
        if self.notepad is not None:
            wine("taskkill", "/F", "/IM", "notepad.exe")
            self.notepad.kill()
            self.notepad.wait(timeout=30)
        if self.app.running():
            Desktop.screenshot(f"{self.id()}-left-running")
        self.app.kill()
        shutil.rmtree(self.root, ignore_errors=True)

    def write_state(self, name, content):
        os.makedirs(self.app.data, exist_ok=True)
        mode = "wb" if isinstance(content, bytes) else "w"
        with open(self.app.file(name), mode) as f:
            f.write(content)


class PagesTest(ProgramTest):
    """A program test whose default browser for pages is our stand-in, which
    writes down in self.opened what it was asked to open (Wine reads file
    kinds from HKCR only)."""

    BROWSER = os.path.join(BUILD, "tests", "tools", "gt-browser.exe")

    def setUp(self):
        super().setUp()
        self.opened = os.path.join(self.root, "páginas abertas.txt")
        wine("reg", "add", r"HKCR\.html", "/ve", "/d", "GravadorTeste.Pagina", "/f", check=True)
        wine("reg", "add", r"HKCR\GravadorTeste.Pagina\shell\open\command", "/ve", "/d",
             f'"{windows_path(self.BROWSER)}" "{windows_path(self.opened)}" "%1"', "/f", check=True)

    def tearDown(self):
        wine("reg", "delete", r"HKCR\.html", "/f")
        wine("reg", "delete", r"HKCR\GravadorTeste.Pagina", "/f")
        super().tearDown()


def clock_seconds(text):
    """Seconds since midnight of a clock text HH:MM:SS."""
    h, m, s = (int(p) for p in text.split(":"))
    return h * 3600 + m * 60 + s


def page_screenshot(path, name, profile, height=700):
    """A page as headless Chromium shows it, 1280 pixels wide, into the
    screenshots' folder as name; profile is a folder of the test's own."""
    folder = os.environ.get("GT_SHOTS", os.path.join(BUILD, "shots"))
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                    f"--user-data-dir={profile}", f"--screenshot={os.path.join(folder, name)}",
                    f"--window-size=1280,{height}", path], capture_output=True, timeout=120, check=True)
