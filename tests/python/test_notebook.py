"""The teaching notebook, run top to bottom in a Jupyter kernel (nbclient, ipykernel) with the
module on the path: any cell that raises fails the test. The stored notebook holds no outputs."""

import os

import nbformat
from nbclient import NotebookClient

NOTEBOOK = os.environ["ZONAL_NOTEBOOK"]


def test_the_notebook_is_stored_without_outputs():
    notebook = nbformat.read(NOTEBOOK, as_version=4)
    nbformat.validate(notebook)
    for cell in notebook.cells:
        if cell.cell_type == "code":
            assert cell.outputs == [] and cell.execution_count is None, cell.source[:60]


def test_the_notebook_runs_top_to_bottom():
    notebook = nbformat.read(NOTEBOOK, as_version=4)
    client = NotebookClient(notebook, timeout=300, kernel_name="python3",
                            resources={"metadata": {"path": os.path.dirname(NOTEBOOK)}})
    client.execute()  # raises CellExecutionError at the first cell that fails
    ran = [cell for cell in notebook.cells if cell.cell_type == "code"]
    assert ran and all(cell.execution_count for cell in ran)
    # The charts and pictures came out as pictures.
    pictures = sum(1 for cell in ran for output in cell.outputs
                   if "image/png" in output.get("data", {}))
    assert pictures >= 7
