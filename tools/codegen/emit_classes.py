"""Emits the generated bases of every type."""


def emit(model):
    return {}
