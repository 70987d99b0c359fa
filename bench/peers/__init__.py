"""The pieces of compare_with_peers.py: trees, timed runs, exactness checks, the scenarios and the report."""
