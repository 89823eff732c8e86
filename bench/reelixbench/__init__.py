"""The bench behind `make bench`: the scenarios that play the real programs
(scenarios), the peers they are measured against (peers), the table of figures
and verdicts (table), and the pseudo-terminal they all run on (terminal)."""
