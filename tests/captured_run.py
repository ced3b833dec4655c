"""Running a program and capturing what it writes, for the test scripts.

Standard output and error go through temporary files, never pipes: Wine's helper processes
inherit the descriptors a program is started with and can hold a pipe open long after the
program ended, so reading a pipe to its end could wait for them.
"""
import subprocess
import tempfile


def run_captured(command, env=None, timeout=None, cwd=None, errors="strict"):
    """Runs `command` with no input. Returns (status, stdout, stderr), the streams decoded as
    UTF-8 (`errors` as for bytes.decode); status is None when `timeout` seconds ran out."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        try:
            status = subprocess.call(command, stdout=out, stderr=err, stdin=subprocess.DEVNULL,
                                     env=env, timeout=timeout, cwd=cwd)
        except subprocess.TimeoutExpired:
            status = None
        out.seek(0)
        err.seek(0)
        return status, out.read().decode("utf-8", errors), err.read().decode("utf-8", errors)
