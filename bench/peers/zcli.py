"""zephyrcask-cli as the benchmark uses it: a database folder of its own, profiles made with its own
commands, and the command lines of a backup, a restore and a verify."""

import os

from . import procs

# A database folder holds a log from its first window session; an empty one (no records) stands in.
EMPTY_LOG = b"\0\0\0\0"


class Cli:
    def __init__(self, program, work):
        self.program = program
        self.database = os.path.join(work, "db")
        home = os.path.join(work, "home")
        os.makedirs(self.database)
        os.makedirs(home)
        with open(os.path.join(self.database, "ZCLog.dat"), "wb") as log:
            log.write(EMPTY_LOG)
        self.env = dict(os.environ, HOME=home)
        self.env.pop("XDG_CONFIG_HOME", None)

    def command(self, *words):
        return [self.program, "--database", self.database, *words]

    def add_profile(self, name, source, destination_folder):
        """A profile with one item: source copied into destination_folder under its own name. A source
        that is not there yet (a restore's fresh original) is there while the item is added."""
        made = not os.path.lexists(source)
        if made:
            os.makedirs(source)
        os.makedirs(destination_folder, exist_ok=True)
        procs.check_call(self.command("new", name), self.env)
        procs.check_call(self.command("add", name, source, destination_folder), self.env)
        if made:
            os.rmdir(source)

    def backup(self, name):
        return self.command("backup", name)

    def restore(self, name):
        return self.command("restore", name, "--yes")

    def verify(self, name):
        return self.command("verify", name)
