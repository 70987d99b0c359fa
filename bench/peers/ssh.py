"""A copy on another machine: backups over loopback SSH to a server of the benchmark's own (Debian's
sshd on a free port of 127.0.0.1), against rsync -a --delete -e ssh to the same server. Both reach it
through the same ssh configuration; the copies land in folders side by side."""

import os
import socket
import subprocess
import time

from . import procs, trees
from .report import Row, Target
from .scenarios import in_turn
from .zcli import Cli

SSHD = "/usr/sbin/sshd"
HOST = "zc-bench"
PROFILE = "Far"
TARGETS = {"first backup": Target(1.0), "unchanged repeat": Target(0.5), "1% changed": Target(0.6)}


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class SshServer:
    """sshd with a host key and a user key of its own, and the ssh configuration that reaches it."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder)
        for key in ("host_key", "user_key"):
            procs.check_call(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", self.path(key)])
        os.makedirs("/run/sshd", exist_ok=True)
        self.port = free_port()
        with open(self.path("sshd_config"), "w") as config:
            config.write("Port %d\nListenAddress 127.0.0.1\nHostKey %s\nAuthorizedKeysFile %s\nStrictModes no\n"
                         "UsePAM no\nPidFile %s\nSubsystem sftp internal-sftp\nPermitRootLogin prohibit-password\n"
                         % (self.port, self.path("host_key"), self.path("user_key.pub"), self.path("sshd.pid")))
        with open(self.path("known_hosts"), "w") as known, open(self.path("host_key.pub")) as key:
            known.write("[127.0.0.1]:%d %s" % (self.port, key.read()))
        with open(self.path("ssh_config"), "w") as config:
            config.write("Host %s\n HostName 127.0.0.1\n Port %d\n IdentityFile %s\n IdentitiesOnly yes\n"
                         " UserKnownHostsFile %s\n StrictHostKeyChecking yes\n LogLevel ERROR\n"
                         % (HOST, self.port, self.path("user_key"), self.path("known_hosts")))
        self.process = subprocess.Popen([SSHD, "-D", "-e", "-f", self.path("sshd_config")],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while not os.path.exists(self.path("sshd.pid")) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.ssh = "ssh -F " + self.path("ssh_config")

    def path(self, name):
        return os.path.join(self.folder, name)

    def stop(self):
        self.process.terminate()
        self.process.wait()


class SshBench:
    def __init__(self, program, work, shape, report, rng):
        self.shape, self.report, self.rng = shape, report, rng
        self.base = os.path.join(work, "ssh")
        self.server = SshServer(os.path.join(self.base, "server"))
        self.src = os.path.join(self.base, "src", "tree")
        self.far = {"ours": os.path.join(self.base, "far-ours"), "rsync": os.path.join(self.base, "far-rsync")}
        self.cli = Cli(program, os.path.join(self.base, "cli"))
        self.cli.env["ZEPHYRCASK_SSH"] = self.server.ssh
        os.makedirs(self.src)
        os.makedirs(self.far["ours"])
        os.makedirs(self.far["rsync"])
        procs.check_call(self.cli.command("new", PROFILE), self.cli.env)
        procs.check_call(self.cli.command("add", PROFILE, self.src, "%s:%s" % (HOST, self.far["ours"])), self.cli.env)
        os.rmdir(self.src)

    def contenders(self):
        rsync = ["rsync", "-a", "--delete", "-e", self.server.ssh, self.src + "/",
                 "%s:%s/" % (HOST, os.path.join(self.far["rsync"], "tree"))]
        return {"zephyrcask-cli backup over SFTP": ("ours", [self.cli.backup(PROFILE)]),
                "rsync -a --delete -e ssh": ("rsync", [rsync])}

    def run(self, rounds):
        try:
            self.measure(rounds)
        finally:
            self.server.stop()
            procs.remove(self.base)

    def measure(self, rounds):
        tree = trees.generate(self.src, self.shape, self.rng)
        procs.flush(self.src)
        print("\n== a copy on another machine, over loopback SSH: %s" % tree.describe(), flush=True)
        trees.read_all(self.src)
        tables = {key: {} for key in TARGETS}
        changed = max(1, round(self.shape.files * 0.01))
        for index in range(rounds):
            for far in self.far.values():
                procs.remove(os.path.join(far, "tree"))
                procs.remove(os.path.join(far, ".zephyrcask"))
            procs.flush(self.base)
            self.time_all(index, tables["first backup"])
            self.time_all(index, tables["unchanged repeat"])
            trees.change_files(self.rng.sample(tree.files[:self.shape.files], changed), self.rng, self.shape)
            procs.flush(self.src)
            self.time_all(index, tables["1% changed"])
        for key, rows in tables.items():
            ours, theirs = rows["zephyrcask-cli backup over SFTP"], rows["rsync -a --delete -e ssh"]
            self.report.table("%s over loopback SSH: %s, warm cache" % (key, self.shape.label), [ours, theirs],
                              [("zephyrcask / rsync -e ssh", ours, theirs, TARGETS[key],
                                "%s, %s, over SSH: zephyrcask / rsync -e ssh" % (key, self.shape.short))])

    def time_all(self, index, rows):
        contenders = self.contenders()
        for program in in_turn(index, list(contenders)):
            rows.setdefault(program, Row(program))
            far, commands = contenders[program]
            rows[program].add(procs.measure(commands + [["sync", "-f", self.far[far]]], self.cli.env))
